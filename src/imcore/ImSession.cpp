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
    // Moves forward past continuation bytes so that the tail never begins inside a scalar; it may
    // come out a little shorter than asked.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) {
        ++from;
    }
    return text.substr(from);
}

// The first bytes of the text, cut on a scalar boundary.
std::string_view headOf(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
        --bytes;
    }
    return text.substr(0, bytes);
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
    m_undo.forget();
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
        outcome.plan = plan(m_pending->snippet, m_pending->typedAfter, m_pending->typedCase);
    } else if (m_pending) {
        outcome.plan = confirmLate();
    }
    m_pending.reset();
    return outcome;
}

std::optional<InsertionPlan> ImSession::confirmLate()
{
    // A field that reports its text ahead of each key (GTK's fcitx module over X11) shows the
    // last keys only with the next one: once the typist stops, its latest report and the keys
    // typed since are its text.
    const auto before = m_reports.latestTextBeforeCaret();
    if (!before) {
        return std::nullopt;
    }
    const auto wanted = m_segmenter.split(m_pending->snippet.abbreviation + m_pending->typedAfter);
    for (std::size_t behind = 1; behind <= FieldReports::kMaxCharactersBehind && behind < wanted.size();
         ++behind) {
        FieldState field;
        field.hasSurroundingText = true;
        field.surroundingText = std::string(*before);
        for (std::size_t i = wanted.size() - behind; i < wanted.size(); ++i) {
            field.surroundingText += wanted[i];
        }
        field.cursor = field.anchor = static_cast<std::uint32_t>(scalarCount(field.surroundingText));
        if (auto result = confirm(field)) {
            return result;
        }
    }
    return std::nullopt;
}

InputOutcome ImSession::formFilled(Snippet filled, const FieldState& field)
{
    InputOutcome outcome;
    m_engine.reset();
    m_pending.reset();
    const auto typedCase = typedCaseOf(filled);
    // As for an abbreviation typed without a form: a field that had not shown its typing before
    // the form (a terminal) holds the abbreviation's keys, whatever text the framework tells now.
    if (!field.hasSurroundingText || !m_formFieldShowedTyping) {
        // The keys of the abbreviation all reached the app: none was held for a form.
        InsertionPlan result = plan(filled, {}, typedCase);
        result.deletion = InsertionPlan::Deletion::backspaceKeys;
        result.deleteCharacters = text::graphemeCount(filled.abbreviation);
        result.deleteScalars = scalarCount(filled.abbreviation);
        outcome.plan = inTerminal(field) ? asTerminalInput(std::move(result)) : std::move(result);
        return outcome;
    }
    m_pending = Pending{std::move(filled), {}, 0, true, typedCase};
    outcome.plan = confirm(field);
    outcome.awaitConfirmation = !outcome.plan;
    return outcome;
}

text::CaseMapping::Form ImSession::typedCaseOf(const Snippet& typed) const
{
    const auto& snippets = m_mirror.snippets();
    const auto stored = std::find_if(snippets.begin(), snippets.end(),
                                     [&typed](const Snippet& s) { return s.id == typed.id; });
    if (stored == snippets.end() || !stored->matchCase) {
        return text::CaseMapping::Form::asStored;
    }
    std::vector<text::CaseMapping::Variant> spellings;
    text::CaseMapping::ofProgram().variants(stored->abbreviation, spellings);
    for (const auto& spelling : spellings) {
        if (text::canonicallyEqual(spelling.text, typed.abbreviation)) {
            return spelling.form;
        }
    }
    return text::CaseMapping::Form::asStored;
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
    // The first key after an expansion decides whether it stays: only a BackSpace takes it back.
    if (key != KeyInput::other && m_undo.waiting()) {
        const auto last = m_undo.keyPressed(key == KeyInput::backspace);
        if (last && !outcome.plan) {
            if (auto undo = undoPlan(*last, field)) {
                m_engine.reset();
                m_reports.lostTrack();
                outcome.plan = std::move(undo);
                outcome.withholdKey = true;
                return outcome;
            }
        }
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
    m_undo.forget();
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
    const auto characters = m_segmenter.split(typedText);
    const auto abbreviationCount =
        std::min<std::size_t>(characters.size(), static_cast<std::size_t>(hit->characters));
    const std::vector<std::string> typedAbbreviation(
        characters.end() - static_cast<std::ptrdiff_t>(abbreviationCount), characters.end());
    if (hit->form != text::CaseMapping::Form::asStored) {
        // The field shows the raised spelling: it is what is confirmed, deleted and asked about.
        matched.abbreviation.clear();
        for (const auto& character : typedAbbreviation) {
            matched.abbreviation += character;
        }
    }
    m_engine.reset();
    // Asked only on a match: typing costs nothing more, with or without a list.
    if (m_mirror.excludes(m_program)) {
        return outcome;
    }
    // Read as stored: the content may put in its own abbreviation, which is then found as itself.
    if (asksForFields(m_mirror.snippets()[hit->position])) {
        // The form's focus trip starts the field's reports afresh: what they proved is kept here.
        m_formFieldShowedTyping = field.hasSurroundingText && m_reports.live();
        outcome.askForm = std::move(matched);
        return outcome;
    }
    if (field.hasSurroundingText && m_reports.live()) {
        m_pending = Pending{std::move(matched), {}, 0, false, hit->form};
        outcome.awaitConfirmation = true;
        return outcome;
    }
    // The keys are the evidence: the app holds what was typed before this text, if the key is
    // stopped. A late report still has its say on the characters before the last few.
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
    InsertionPlan result = plan(matched, {}, hit->form);
    result.deletion = InsertionPlan::Deletion::backspaceKeys;
    result.deleteCharacters = m_segmenter.count(inApp);
    result.deleteScalars = scalarCount(inApp);
    std::string typedInFull;
    for (const auto& character : typedAbbreviation) {
        typedInFull += character;
    }
    remember(result, std::move(typedInFull), field);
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
    InsertionPlan result = plan(snippet, m_pending->typedAfter, m_pending->typedCase);
    result.deletion = InsertionPlan::Deletion::surroundingText;
    result.deleteCharacters = static_cast<std::int64_t>(wanted.size());
    result.deleteScalars = scalarCount(replaced);
    if (!m_pending->filledIn && m_pending->typedAfter.empty()) {
        remember(result, replaced, field);
    }
    const std::string typedAfter = std::move(m_pending->typedAfter);
    m_pending.reset();
    m_engine.reset();
    m_reports.lostTrack();
    m_engine.append(typedAfter);
    return result;
}

void ImSession::remember(const InsertionPlan& plan, std::string typedAbbreviation, const FieldState& field)
{
    m_undo.expanded(InsertedExpansion{plan.snippetId, std::move(typedAbbreviation), plan.commitText,
                                      plan.leftKeys, inTerminal(field)});
}

std::optional<InsertionPlan> ImSession::undoPlan(const InsertedExpansion& last, const FieldState& field)
{
    // The BackSpace is withheld: nothing of the field's went with it.
    if (!m_mirror.undoesWithBackspace() || !ExpansionUndo::undoable(last, false)) {
        return std::nullopt;
    }
    const UndoSteps steps = ExpansionUndo::steps(last, false);
    const auto inserted = m_segmenter.split(last.insertedText);
    const auto split = inserted.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                            inserted.size(), static_cast<std::size_t>(steps.eraseAfter)));
    InsertionPlan result;
    result.snippetId = last.snippetId;
    result.undoesExpansion = true;
    result.commitText = steps.retype;
    result.deleteCharacters = steps.eraseBefore;
    result.deleteAfterCharacters = steps.eraseAfter;
    if (field.hasSurroundingText && m_reports.live()) {
        // The field's text is the truth: what stands around the caret must still read as inserted,
        // or the app has changed it (re-wrapped, indented, edited) and it stays.
        const auto before = textBeforeCaret(field);
        if (!before) {
            return std::nullopt;
        }
        std::string expectedBefore;
        std::string expectedAfter;
        for (auto c = inserted.begin(); c != inserted.end(); ++c) {
            (c < split ? expectedBefore : expectedAfter) += *c;
        }
        const auto shownBefore = m_segmenter.split(
            tailFrom(*before, expectedBefore.size() * kNormalFormGrowth + kBoundaryMarginBytes));
        const auto after = std::string_view(field.surroundingText).substr(before->size());
        const auto shownAfter =
            m_segmenter.split(headOf(after, expectedAfter.size() * kNormalFormGrowth + kBoundaryMarginBytes));
        const auto wantedBefore = m_segmenter.split(expectedBefore);
        const auto wantedAfter = m_segmenter.split(expectedAfter);
        if (shownBefore.size() < wantedBefore.size() || shownAfter.size() < wantedAfter.size()) {
            return std::nullopt;
        }
        std::string erasedBefore;
        std::string erasedAfter;
        const std::size_t start = shownBefore.size() - wantedBefore.size();
        for (std::size_t i = 0; i < wantedBefore.size(); ++i) {
            if (!text::canonicallyEqual(shownBefore[start + i], wantedBefore[i])) {
                return std::nullopt;
            }
            erasedBefore += shownBefore[start + i];
        }
        for (std::size_t i = 0; i < wantedAfter.size(); ++i) {
            if (!text::canonicallyEqual(shownAfter[i], wantedAfter[i])) {
                return std::nullopt;
            }
            erasedAfter += shownAfter[i];
        }
        result.deletion = InsertionPlan::Deletion::surroundingText;
        result.deleteScalars = scalarCount(erasedBefore);
        result.deleteAfterScalars = scalarCount(erasedAfter);
        return result;
    }
    result.deletion = InsertionPlan::Deletion::backspaceKeys;
    return inTerminal(field) ? asTerminalInput(std::move(result)) : result;
}

InsertionPlan ImSession::plan(const Snippet& snippet, std::string_view typedAfter,
                              text::CaseMapping::Form typedCase)
{
    const auto clipboard = m_sources.clipboardText ? m_sources.clipboardText() : std::nullopt;
    const auto rendered = Template::render(snippet.content, clipboard, m_sources.now(), typedCase);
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
