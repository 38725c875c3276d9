#include "imcore/ImSession.h"

#include "engine/FillInTemplate.h"
#include "engine/Template.h"
#include "imcore/FieldText.h"
#include "imcore/SnippetMirror.h"
#include "imcore/TerminalInput.h"
#include "imcore/TerminalPrograms.h"
#include "text/CharacterClass.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace wf::im {

namespace {

// Bytes of the text before the caret worth reading: the expected text in any normal form, and a
// few characters before it for the word-boundary test.
constexpr std::size_t kNormalFormGrowth = 4;
constexpr std::size_t kBoundaryMarginBytes = 64;

std::string_view tailFrom(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t from = text.size() - bytes;
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) {
        ++from;
    }
    return text.substr(from);
}

bool isWordCharacter(std::string_view character)
{
    return text::isLetter(character) || text::isNumber(character);
}

} // namespace

ImSession::ImSession(const SnippetMirror& mirror, ExpansionSources sources)
    : m_mirror(mirror), m_sources(std::move(sources))
{
}

void ImSession::reset()
{
    m_engine.reset();
    m_reports.lostTrack();
    // What the user filled in goes into the field that asked, whatever the app resets meanwhile.
    if (!m_pending || !m_pending->filledIn) {
        m_pending.reset();
    }
}

void ImSession::focusMoved()
{
    reset();
    m_pending.reset();
    m_secrecy.focusMoved();
    m_reports.focusMoved();
}

InputOutcome ImSession::confirmationExpired()
{
    InputOutcome outcome;
    if (m_pending && m_pending->filledIn) {
        outcome.plan = plan(m_pending->snippet, m_pending->typedAfter);
    }
    m_pending.reset();
    return outcome;
}

InputOutcome ImSession::formFilled(Snippet filled, const FieldState& field)
{
    InputOutcome outcome;
    m_engine.reset();
    m_pending.reset();
    if (!field.hasSurroundingText) {
        // The keys of the abbreviation all reached the app: none was held for a form.
        InsertionPlan result = plan(filled, {});
        result.deletion = InsertionPlan::Deletion::backspaceKeys;
        result.deleteCharacters = text::graphemeCount(filled.abbreviation);
        result.deleteScalars = scalarCount(filled.abbreviation);
        outcome.plan = inTerminal(field) ? asTerminalInput(std::move(result)) : std::move(result);
        return outcome;
    }
    m_pending = Pending{std::move(filled), {}, 0, true};
    outcome.plan = confirm(field);
    outcome.awaitConfirmation = !outcome.plan;
    return outcome;
}

bool ImSession::inTerminal(const FieldState& field) const
{
    return field.terminal || isTerminalProgram(m_program);
}

bool ImSession::asksForFields(const Snippet& snippet) const
{
    // Only a content that puts in other snippets pays for the look-up.
    const auto lookup = [this](std::string_view abbreviation) -> const Snippet* {
        const auto& snippets = m_mirror.snippets();
        const auto found = std::find_if(snippets.begin(), snippets.end(), [abbreviation](const Snippet& s) {
            return s.abbreviation == abbreviation;
        });
        return found == snippets.end() ? nullptr : &*found;
    };
    return FillInTemplate::read(snippet.content, lookup, snippet.abbreviation).asks();
}

bool ImSession::watching(const FieldState& field)
{
    // Asked first: what the field says of itself counts even while the app is away.
    const bool secret = m_secrecy.secret(field);
    if (!m_mirror.connected() || secret) {
        reset();
        return false;
    }
    // The keys of an open composition are the input method's; what it commits comes as typed
    // text afterwards, so a dead key's accent joins the word typed before it.
    if (field.preeditOpen) {
        m_pending.reset();
        return false;
    }
    // Paused: keys do not touch the buffer, which keeps what it held.
    if (m_mirror.paused() || !m_mirror.expands()) {
        m_pending.reset();
        return false;
    }
    return true;
}

InputOutcome ImSession::keyPressed(KeyInput key, const FieldState& field)
{
    InputOutcome outcome;
    if (!watching(field)) {
        return outcome;
    }
    if (m_pending) {
        outcome.plan = confirm(field);
    }
    switch (key) {
    case KeyInput::character:
    case KeyInput::other:
        break;
    case KeyInput::backspace:
        m_engine.backspace();
        m_reports.erased();
        m_pending.reset();
        break;
    case KeyInput::lineOrNavigation:
    case KeyInput::command:
        reset();
        break;
    }
    return outcome;
}

InputOutcome ImSession::typed(std::string_view text, bool keyCanBeWithheld, const FieldState& field)
{
    InputOutcome outcome;
    if (text.empty() || !watching(field)) {
        return outcome;
    }
    if (m_pending) {
        if (auto plan = confirm(field)) {
            outcome.plan = std::move(plan);
        }
    }
    m_engine.append(text);
    m_reports.typed(text);
    if (m_pending) {
        m_pending->typedAfter.append(text);
        m_pending->typedAfterCharacters = m_segmenter.count(m_pending->typedAfter);
        if (m_pending->typedAfterCharacters > kMaxTypedAfterCharacters) {
            m_pending.reset();
        }
        return outcome;
    }
    if (outcome.plan) {
        return outcome;
    }
    const auto hit = m_engine.match(m_mirror.index());
    if (!hit) {
        return outcome;
    }
    Snippet matched = m_mirror.snippets()[hit->position];
    const std::string typedText = m_engine.buffer();
    m_engine.reset();
    // Asked only on a match: typing costs nothing more, with or without a list.
    if (m_mirror.excludes(m_program)) {
        return outcome;
    }
    if (asksForFields(matched)) {
        outcome.askForm = std::move(matched);
        return outcome;
    }
    if (field.hasSurroundingText && m_reports.live()) {
        m_pending = Pending{std::move(matched), {}, 0};
        outcome.awaitConfirmation = true;
        return outcome;
    }
    // The keys are the evidence: the app holds what was typed before this text, if the key is
    // stopped. A late report still has its say on the characters before the last few.
    const auto characters = m_segmenter.split(typedText);
    const auto abbreviationCount = std::min<std::size_t>(
        characters.size(), static_cast<std::size_t>(text::graphemeCount(matched.abbreviation)));
    const std::vector<std::string> typedAbbreviation(
        characters.end() - static_cast<std::ptrdiff_t>(abbreviationCount), characters.end());
    if (!m_reports.agreesWith(typedAbbreviation)) {
        return outcome;
    }
    m_reports.lostTrack();
    std::string inApp;
    for (const auto& character : typedAbbreviation) {
        inApp += character;
    }
    if (keyCanBeWithheld && inApp.size() >= text.size() && inApp.ends_with(text)) {
        inApp.resize(inApp.size() - text.size());
        outcome.withholdKey = true;
    }
    InsertionPlan result = plan(matched, {});
    result.deletion = InsertionPlan::Deletion::backspaceKeys;
    result.deleteCharacters = m_segmenter.count(inApp);
    result.deleteScalars = scalarCount(inApp);
    outcome.plan = inTerminal(field) ? asTerminalInput(std::move(result)) : std::move(result);
    return outcome;
}

InputOutcome ImSession::surroundingTextChanged(const FieldState& field)
{
    InputOutcome outcome;
    m_reports.reported(field);
    if (!watching(field) || !m_pending) {
        return outcome;
    }
    outcome.plan = confirm(field);
    return outcome;
}

std::optional<InsertionPlan> ImSession::confirm(const FieldState& field)
{
    const auto before = textBeforeCaret(field);
    if (!before) {
        return std::nullopt;
    }
    const Snippet& snippet = m_pending->snippet;
    const std::string expected = snippet.abbreviation + m_pending->typedAfter;
    const auto tail = tailFrom(*before, expected.size() * kNormalFormGrowth + kBoundaryMarginBytes);
    const auto shown = m_segmenter.split(tail);
    const auto wanted = m_segmenter.split(expected);
    if (wanted.empty() || shown.size() < wanted.size()) {
        return std::nullopt;
    }
    const std::size_t start = shown.size() - wanted.size();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!text::canonicallyEqual(shown[start + i], wanted[i])) {
            return std::nullopt;
        }
    }
    if (isWordCharacter(wanted.front()) && start > 0 && isWordCharacter(shown[start - 1])) {
        return std::nullopt;
    }
    std::string replaced;
    for (std::size_t i = start; i < shown.size(); ++i) {
        replaced += shown[i];
    }
    InsertionPlan result = plan(snippet, m_pending->typedAfter);
    result.deletion = InsertionPlan::Deletion::surroundingText;
    result.deleteCharacters = static_cast<std::int64_t>(wanted.size());
    result.deleteScalars = scalarCount(replaced);
    const std::string typedAfter = std::move(m_pending->typedAfter);
    m_pending.reset();
    m_engine.reset();
    m_reports.lostTrack();
    m_engine.append(typedAfter);
    return result;
}

InsertionPlan ImSession::plan(const Snippet& snippet, std::string_view typedAfter)
{
    const auto clipboard = m_sources.clipboardText ? m_sources.clipboardText() : std::nullopt;
    const auto rendered = Template::render(snippet.content, clipboard, m_sources.now());
    InsertionPlan result;
    result.snippetId = snippet.id;
    result.leftKeys = rendered.cursorOffsetFromEnd;
    if (typedAfter.empty()) {
        result.commitText = rendered.text;
        return result;
    }
    // What was typed meanwhile goes where the caret would have stood after the expansion.
    auto characters = m_segmenter.split(rendered.text);
    const auto after = static_cast<std::size_t>(std::clamp<std::int64_t>(
        rendered.cursorOffsetFromEnd, 0, static_cast<std::int64_t>(characters.size())));
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (i == characters.size() - after) {
            result.commitText += typedAfter;
        }
        result.commitText += characters[i];
    }
    if (after == 0) {
        result.commitText += typedAfter;
    }
    return result;
}

} // namespace wf::im
