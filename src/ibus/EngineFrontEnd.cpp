#include "ibus/EngineFrontEnd.h"

#include "ibus/ClientProgram.h"
#include "ibus/EngineHost.h"
#include "ibus/IbusKeys.h"
#include "imcore/FieldText.h"
#include "imcore/InputOutcome.h"
#include "model/KeyChord.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

namespace wf::ibus {

namespace {

// The client name IBus's XIM server gives every input context it makes.
constexpr std::string_view kXimClient = "xim";

// The character offset of a byte offset that starts a character; past the text or inside a
// character it is no caret of this text, and the caret falls past the end (textBeforeCaret then
// gives nothing).
std::uint32_t characterOffset(const std::string& text, std::uint32_t bytes)
{
    // In "é", two bytes long, offset 2 gives 1, while offset 1 hits a continuation byte (top bits
    // 10) and gives 3, past the single character.
    if (bytes > text.size() ||
        (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)) {
        return static_cast<std::uint32_t>(text.size()) + 1;
    }
    return static_cast<std::uint32_t>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + bytes));
}

// The bytes of the last `scalars` characters before the caret.
std::int64_t bytesBeforeCaret(const im::FieldState& field, std::int64_t scalars)
{
    const char* text = field.surroundingText.c_str();
    // For "aé" with the caret at 2 and one scalar, from steps back over the two bytes of é and the
    // result is 2. The loop stops at the start of the text.
    const char* caret = g_utf8_offset_to_pointer(text, field.cursor);
    const char* from = caret;
    for (std::int64_t i = 0; i < scalars && from > text; ++i) {
        from = g_utf8_prev_char(from);
    }
    return caret - from;
}

std::int64_t bytesAfterCaret(const im::FieldState& field, std::int64_t scalars)
{
    const char* text = field.surroundingText.c_str();
    const char* end = text + field.surroundingText.size();
    const char* caret = g_utf8_offset_to_pointer(text, field.cursor);
    const char* to = caret;
    for (std::int64_t i = 0; i < scalars && to < end; ++i) {
        to = g_utf8_next_char(to);
    }
    return to - caret;
}

} // namespace

// The session's clipboard callback holds the host by reference and the destructor calls the host
// too, so the host must outlive this object.
EngineFrontEnd::EngineFrontEnd(IBusEngine* engine, EngineHost& host)
    : m_engine(engine), m_host(host),
      // {clipboard} inserts nothing: the engine is no clipboard client (GNOME lets none read it).
      m_session(host.mirror(), im::ExpansionSources{[&host] { return host.clipboardText(); },
                                                    [] { return std::chrono::system_clock::now(); }})
{
}

EngineFrontEnd::~EngineFrontEnd()
{
    // The timer holds a raw pointer to this object, so it must go before the object does.
    cancelConfirmation();
    m_host.gone(*this);
}

im::FieldState EngineFrontEnd::fieldState()
{
    im::FieldState field;
    field.secret = m_secretContent;
    field.terminal = m_terminalContent;
    field.hasSurroundingText = (m_engine->client_capabilities & IBUS_CAP_SURROUNDING_TEXT) != 0;
    if (field.hasSurroundingText) {
        IBusText* text = nullptr;
        guint cursor = 0;
        guint anchor = 0;
        ibus_engine_get_surrounding_text(m_engine, &text, &cursor, &anchor);
        field.surroundingText = text ? ibus_text_get_text(text) : "";
        field.cursor = cursor;
        field.anchor = anchor;
        // gnome-shell before 46.3 hands IBus text-input-v3's byte offsets where IBus counts
        // characters. A caret past the last character can only be such a byte offset; until one
        // shows, the text before the caret was ASCII, where both counts agree.
        const auto characters = static_cast<std::uint32_t>(g_utf8_strlen(field.surroundingText.c_str(), -1));
        if (cursor > characters || anchor > characters) {
            m_offsetsInBytes = true;
        }
        if (m_offsetsInBytes) {
            field.cursor = characterOffset(field.surroundingText, cursor);
            field.anchor = characterOffset(field.surroundingText, anchor);
        }
    }
    // The one engine of the context is this one, and its own compose keys are not a composition.
    field.preeditOpen = false;
    return field;
}

bool EngineFrontEnd::keyEvent(std::uint32_t keyval, std::uint32_t state)
{
    if (state & IBUS_RELEASE_MASK) {
        return false;
    }
    if (askForPicker(keyval, state)) {
        return true;
    }
    if (m_ximClient) {
        return false;
    }
    const im::KeyInput input = keyInput(keyval, state);
    const im::FieldState before = fieldState();
    const im::InputOutcome pressed = m_session.keyPressed(input, before);
    carryOut(pressed, before);
    if (pressed.withholdKey) {
        m_compose.reset();
        return true;
    }
    if (input == im::KeyInput::command || input == im::KeyInput::lineOrNavigation) {
        m_compose.reset();
        return false;
    }
    const auto step = m_compose.feed(keyval);
    if (step == KeysymCompose::Step::swallowed) {
        return true;
    }
    const bool composed = step == KeysymCompose::Step::composed;
    const std::string text = composed ? m_compose.text() : keyText(keyval);
    if (text.empty()) {
        return false;
    }
    const im::FieldState field = fieldState();
    const im::InputOutcome outcome = m_session.typed(text, true, field);
    carryOut(outcome, field);
    if (outcome.withholdKey) {
        return true;
    }
    if (composed) {
        // Apps need not report their text after an input method's commit (GTK on GNOME's path
        // does not), but the text it would show is known: a composed character that completes
        // an abbreviation is never committed, so it is never deleted either.
        if (m_session.awaitingConfirmation()) {
            im::InputOutcome confirmed = m_session.surroundingTextChanged(fieldAfterCommit(text));
            if (confirmed.plan && confirmed.plan->deletion == im::InsertionPlan::Deletion::surroundingText) {
                confirmed.plan->deleteScalars -= im::scalarCount(text);
                carryOut(confirmed, field);
                return true;
            }
            carryOut(confirmed, field);
        }
        ibus_engine_commit_text(m_engine, ibus_text_new_from_string(text.c_str()));
        return true;
    }
    return false;
}

im::FieldState EngineFrontEnd::fieldAfterCommit(const std::string& committed)
{
    im::FieldState field = fieldState();
    // With a selection, or without a caret inside known text, nothing is predicted and the field
    // is returned as it was read. The range check has to come before g_utf8_offset_to_pointer,
    // which does not stop at the end of the string.
    if (!field.hasSurroundingText || field.cursor != field.anchor ||
        field.cursor > static_cast<std::uint32_t>(g_utf8_strlen(field.surroundingText.c_str(), -1))) {
        return field;
    }
    const char* text = field.surroundingText.c_str();
    // insert takes a byte position while the caret counts characters: committing "b" behind "aé"
    // inserts at byte 3 and moves the caret from 2 to 3.
    const auto at = static_cast<std::size_t>(g_utf8_offset_to_pointer(text, field.cursor) - text);
    field.surroundingText.insert(at, committed);
    field.cursor += static_cast<std::uint32_t>(g_utf8_strlen(committed.c_str(), -1));
    field.anchor = field.cursor;
    return field;
}

void EngineFrontEnd::surroundingTextChanged()
{
    // Every report counts: whether the field shows what is typed decides how it is edited.
    const im::FieldState field = fieldState();
    carryOut(m_session.surroundingTextChanged(field), field);
}

void EngineFrontEnd::contentTypeChanged(std::uint32_t purpose, std::uint32_t hints)
{
    m_secretContent = purpose == IBUS_INPUT_PURPOSE_PASSWORD || purpose == IBUS_INPUT_PURPOSE_PIN ||
                      (hints & IBUS_INPUT_HINT_PRIVATE) != 0;
    m_terminalContent = purpose == IBUS_INPUT_PURPOSE_TERMINAL;
    m_session.purposeReported(m_secretContent);
    if (m_secretContent) {
        startAfresh();
    }
}

void EngineFrontEnd::focusIn(const std::string& contextPath, const std::string& client)
{
    m_contextPath = contextPath;
    m_client = client;
    m_ximClient = client == kXimClient;
    m_session.focusMoved();
    startAfresh();
    const std::string program = clientProgram(client);
    m_session.setProgram(program);
    m_host.link().reportFocus(program);
    // The first request makes the client start reporting its text around the caret.
    if (m_engine->client_capabilities & IBUS_CAP_SURROUNDING_TEXT) {
        ibus_engine_get_surrounding_text(m_engine, nullptr, nullptr, nullptr);
    }
    m_hasFocus = true;
    m_host.focused(*this);
}

void EngineFrontEnd::focusOut()
{
    m_hasFocus = false;
    m_session.focusMoved();
    startAfresh();
    m_host.unfocused(*this);
}

void EngineFrontEnd::cursorLocation(int x, int y, int width, int height)
{
    m_caret = link::CaretRect{x, y, std::max(width, 0), std::max(height, 0)};
}

bool EngineFrontEnd::hasFocus() const
{
    return m_hasFocus;
}

bool EngineFrontEnd::askForPicker(std::uint32_t keyval, std::uint32_t state)
{
    const auto& chord = m_host.picker().shortcut();
    if (!chord || !m_host.mirror().backendActive() || m_session.secretField(fieldState())) {
        return false;
    }
    const bool super = (state & (IBUS_SUPER_MASK | IBUS_MOD4_MASK)) != 0;
    const unsigned pressed = ((state & IBUS_CONTROL_MASK) != 0 ? KeyChord::kControl : 0U) |
                             ((state & IBUS_MOD1_MASK) != 0 ? KeyChord::kAlt : 0U) |
                             ((state & IBUS_SHIFT_MASK) != 0 ? KeyChord::kShift : 0U) |
                             (super ? KeyChord::kSuper : 0U);
    const guint wanted = chord->keysymName.empty() ? ibus_unicode_to_keyval(chord->character)
                                                   : ibus_keyval_from_name(chord->keysymName.c_str());
    if (pressed != chord->modifiers || ibus_keyval_to_lower(keyval) != ibus_keyval_to_lower(wanted)) {
        return false;
    }
    startAfresh();
    m_host.requestPicker(*this, m_caret);
    return true;
}

void EngineFrontEnd::commitChoice(const im::InsertionPlan& plan)
{
    startAfresh();
    im::InputOutcome outcome;
    outcome.plan = plan;
    carryOut(outcome, fieldState());
}

void EngineFrontEnd::commitFilledIn(Snippet filled)
{
    startAfresh();
    const im::FieldState field = fieldState();
    carryOut(m_session.formFilled(std::move(filled), field), field);
}

void EngineFrontEnd::startAfresh()
{
    m_session.reset();
    m_compose.reset();
    // A filled-in form waits on in the field it is for.
    if (!m_session.awaitingConfirmation()) {
        cancelConfirmation();
    }
}

void EngineFrontEnd::carryOut(const im::InputOutcome& outcome, const im::FieldState& field)
{
    if (outcome.askForm) {
        m_host.requestForm(*this, m_caret, *outcome.askForm);
    }
    if (outcome.awaitConfirmation) {
        armConfirmation();
    }
    if (!outcome.plan) {
        return;
    }
    cancelConfirmation();
    const auto& plan = *outcome.plan;
    if (plan.deletion == im::InsertionPlan::Deletion::surroundingText) {
        // The same client counts what it deletes in bytes too.
        const auto count =
            m_offsetsInBytes ? bytesBeforeCaret(field, plan.deleteScalars) : plan.deleteScalars;
        const auto after =
            m_offsetsInBytes ? bytesAfterCaret(field, plan.deleteAfterScalars) : plan.deleteAfterScalars;
        if (count + after > 0) {
            ibus_engine_delete_surrounding_text(m_engine, -static_cast<gint>(count),
                                                static_cast<guint>(count + after));
        }
    } else {
        forwardTap(IBUS_KEY_BackSpace, kBackSpaceKeycode, plan.deleteCharacters);
        forwardTap(IBUS_KEY_Delete, kDeleteKeycode, plan.deleteAfterCharacters);
    }
    ibus_engine_commit_text(m_engine, ibus_text_new_from_string(plan.commitText.c_str()));
    forwardTap(IBUS_KEY_Left, kLeftKeycode, plan.leftKeys);
    m_host.link().reportExpansion(plan.snippetId, plan.undoesExpansion);
}

void EngineFrontEnd::forwardTap(std::uint32_t keyval, std::uint32_t keycode, std::int64_t times)
{
    for (std::int64_t i = 0; i < times; ++i) {
        ibus_engine_forward_key_event(m_engine, keyval, keycode, 0);
        ibus_engine_forward_key_event(m_engine, keyval, keycode, IBUS_RELEASE_MASK);
    }
}

void EngineFrontEnd::armConfirmation()
{
    // At most one timer runs; a new wait replaces the old one and gets the full window again.
    cancelConfirmation();
    m_confirmation =
        g_timeout_add(im::ImSession::kConfirmWindowMilliseconds, &EngineFrontEnd::confirmationEnded, this);
}

void EngineFrontEnd::cancelConfirmation()
{
    if (m_confirmation != 0) {
        g_source_remove(m_confirmation);
        m_confirmation = 0;
    }
}

gboolean EngineFrontEnd::confirmationEnded(gpointer self)
{
    auto* frontEnd = static_cast<EngineFrontEnd*>(self);
    frontEnd->m_confirmation = 0;
    const im::InputOutcome outcome = frontEnd->m_session.confirmationExpired();
    if (outcome.plan) {
        frontEnd->carryOut(outcome, frontEnd->fieldState());
    }
    return G_SOURCE_REMOVE;
}

} // namespace wf::ibus
