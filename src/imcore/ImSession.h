#pragma once

#include "engine/ExpansionUndo.h"
#include "engine/MatchEngine.h"
#include "imcore/ExpansionSources.h"
#include "imcore/FieldReports.h"
#include "imcore/FieldSecrecy.h"
#include "imcore/FieldState.h"
#include "imcore/InputOutcome.h"
#include "imcore/KeyInput.h"
#include "model/Snippet.h"
#include "text/CaseMapping.h"
#include "text/GraphemeSegmenter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wf::im {

class SnippetMirror;

// The matching and replacement rules for one input context. The typed keys say when an
// abbreviation was completed; where the field has shown, since the focus came, a key just typed
// in its surrounding text, that text is the truth and the replacement waits until it shows the
// abbreviation (apps insert a key after the input method has seen it, sometimes after it has seen
// the next one too). A field that never reports its text, or reports it late, is edited with
// keys, from the keys typed into it, unless what it reports says otherwise. No key is ever held
// back to wait.
class ImSession {
public:
    // How long a typed abbreviation may wait for the app's text to show it.
    static constexpr int kConfirmWindowMilliseconds = 200;
    // Keys typed after the abbreviation while waiting; past this the expansion is dropped.
    static constexpr std::int64_t kMaxTypedAfterCharacters = 16;

    ImSession(const SnippetMirror& mirror, ExpansionSources sources);

    // A key press, before the input method sees it.
    InputOutcome keyPressed(KeyInput key, const FieldState& field);
    // Text that reached the field through typing: a key's text the input method let through
    // (keyCanBeWithheld: that key can still be stopped) or text the input method committed.
    InputOutcome typed(std::string_view text, bool keyCanBeWithheld, const FieldState& field);
    // The app reported new surrounding text.
    InputOutcome surroundingTextChanged(const FieldState& field);
    // The program the focused field belongs to, as the framework reports it; empty for unknown.
    void setProgram(std::string program) { m_program = std::move(program); }
    // Reset of the context, a click in the field: start afresh, except that a filled-in form
    // still waiting for the field's text keeps waiting.
    void reset();
    // The focus moved to another field, or away: start afresh, forgetting what the last field said of itself.
    void focusMoved();
    // The framework reported the focused field's purpose: password, PIN or sensitive, or not.
    void purposeReported(bool secret) { m_secrecy.purposeReported(secret); }
    // Never expanded, nor offered the picker: the field is secret or has said so since the focus came.
    bool secretField(const FieldState& field) { return m_secrecy.secret(field); }
    // The confirmation window ended: a waiting abbreviation is replaced where the field's latest
    // report showed it less its last keys (kMaxCharactersBehind at most), else dropped; a
    // filled-in form goes in without deleting anything (the field no longer shows its abbreviation).
    InputOutcome confirmationExpired();
    // The form of a typed snippet came back filled in (`filled`: that snippet, its content the
    // filled-in text) and the field that asked has the focus again: its abbreviation, once the
    // field shows it still before the caret, is replaced by the text; in a field that had not
    // shown its typing before the form (a terminal), it is erased with keys at once.
    InputOutcome formFilled(Snippet filled, const FieldState& field);

    bool awaitingConfirmation() const { return m_pending.has_value(); }
    // For tests and diagnostics: the typed-key buffer.
    std::string buffer() const { return m_engine.buffer(); }

private:
    // An abbreviation typed into a field with surrounding text, waiting for the text to show it.
    struct Pending {
        Snippet snippet;
        std::string typedAfter;
        std::int64_t typedAfterCharacters = 0;
        // A filled-in form: what the user entered is never dropped for want of the abbreviation.
        bool filledIn = false;
        // The spelling the abbreviation was typed in (then `snippet` holds that spelling).
        text::CaseMapping::Form typedCase = text::CaseMapping::Form::asStored;
    };

    // Whether keys are ours to look at in this field now; resets when not.
    bool watching(const FieldState& field);
    std::optional<InsertionPlan> confirm(const FieldState& field);
    std::optional<InsertionPlan> confirmLate();
    InsertionPlan plan(const Snippet& snippet, std::string_view typedAfter,
                       text::CaseMapping::Form typedCase = text::CaseMapping::Form::asStored);
    // Which raised spelling of its snippet's abbreviation a typed snippet holds.
    text::CaseMapping::Form typedCaseOf(const Snippet& typed) const;
    bool asksForFields(const Snippet& snippet) const;
    // A typed abbreviation's plan went out with nothing typed after it: a BackSpace next takes it back.
    void remember(const InsertionPlan& plan, std::string typedAbbreviation, const FieldState& field);
    // The plan that takes the expansion back; none where the field shows something else around the caret.
    std::optional<InsertionPlan> undoPlan(const InsertedExpansion& last, const FieldState& field);
    // The field says it is a terminal's, or its program is one that does not say so.
    bool inTerminal(const FieldState& field) const;

    const SnippetMirror& m_mirror;
    ExpansionSources m_sources;
    std::string m_program;
    FieldSecrecy m_secrecy;
    FieldReports m_reports;
    MatchEngine m_engine;
    std::optional<Pending> m_pending;
    // Whether the field that asked for the open form had shown its typing.
    bool m_formFieldShowedTyping = false;
    ExpansionUndo m_undo;
    text::GraphemeSegmenter m_segmenter;
};

} // namespace wf::im
