#pragma once

#include "imcore/ExpansionSources.h"
#include "imcore/FieldState.h"
#include "imcore/InsertionPlan.h"
#include "model/KeyChord.h"
#include "model/Snippet.h"
#include "model/Uuid.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace wf::im {

// The component's side of the snippet picker and of fill-in forms: the shortcut it watches for in
// text fields, the one request it has open with the app, and the answer, kept until the field
// that asked has the focus again: a chosen snippet then becomes a replacement with nothing to
// delete; a filled-in form goes to the session, whose abbreviation still stands in the field.
// Where the context of the field that asked is gone or has served another field since (fcitx5
// keeps one context for every field on KWin), the field is known again only by what it shows,
// and only for a short while.
class PickerRequests {
public:
    // How long an answer waits, from its arrival, for the field that asked to come back.
    static constexpr int kReturnWindowMilliseconds = 3000;

    // prefix tells this component's requests from another's ("fcitx5-<pid>").
    PickerRequests(std::string prefix, ExpansionSources sources);

    // The app's shortcut, in its portable text; none when empty or unreadable.
    void setShortcut(const std::string& portableText);
    const std::optional<KeyChord>& shortcut() const { return m_shortcut; }

    // Starts a request for the focused field, dropping any earlier one; its id goes to the app.
    std::string open();
    // Starts a request for the form of this typed snippet, dropping any earlier one.
    std::string openForm(const Snippet& typed);
    // The app says the request is over with nothing to insert (its form was called off); false
    // when it is not the open one.
    bool closed(const std::string& requestId);
    // The app's answer: kept when it answers the open request, else ignored (false).
    bool chosen(const std::string& requestId, const Uuid& snippetId, const std::string& content);
    // A choice no field asked for (the picker came from the program's menu): it goes into the
    // field that has the focus next, and replaces any open request.
    void chosenForAnyField(const Uuid& snippetId, const std::string& content);
    bool forAnyField() const { return m_choice && m_anyField; }
    // The kept answer is a filled-in form: takeFilledIn(), not take(), hands it on.
    bool answersForm() const { return m_choice && m_choice->typed; }
    // The replacement for the kept choice, once the field that asked has the focus; it is then
    // done with. Rendered at this moment, as a typed abbreviation would be.
    std::optional<InsertionPlan> take(bool askingFieldFocused);
    // The typed snippet with the filled-in text as its content, once the field that asked has
    // the focus; it is then done with.
    std::optional<Snippet> takeFilledIn(bool askingFieldFocused);
    // The field that asked is gone: nothing is inserted anywhere else.
    void drop();

    // What the field that asked showed when it asked (call after open() or openForm()).
    void askedFrom(const FieldState& field);
    // Whether a field reports other text than the one that asked did when it asked: a context
    // focused again that shows it serves another field now.
    bool showsAnotherField(const FieldState& field) const;
    // The context of the field that asked is gone, or serves another field: the answer, once it
    // is in, waits kReturnWindowMilliseconds for the field to show itself again.
    void askingFieldGone();
    // The answer is in and waits for the field that asked to come back.
    bool awaitsReturn() const { return m_choice && !m_anyField && m_askerGone; }
    // Whether the focused field is plainly the one that asked, within the wait: for a form, its
    // text before the caret still ends with the typed abbreviation; for the picker, its text and
    // caret are what they were when it asked. A field that reports no text (or a secret one) is
    // never taken for it: nothing it shows tells it from another field.
    bool returned(const FieldState& field) const;
    // The wait is over: true when an answer was dropped for want of its field.
    bool expire();

private:
    struct Choice {
        Uuid snippetId;
        std::string content;
        // For a form: the snippet whose abbreviation was typed.
        std::optional<Snippet> typed;
    };

    std::string m_prefix;
    ExpansionSources m_sources;
    std::optional<KeyChord> m_shortcut;
    std::uint64_t m_requests = 0;
    std::optional<std::string> m_open;
    // The open request is for this typed snippet's form.
    std::optional<Snippet> m_openForm;
    std::optional<Choice> m_choice;
    bool m_anyField = false;
    // What the field that asked showed when it asked.
    FieldState m_asker;
    bool m_askerGone = false;
    // Set once the answer is in and the field that asked is gone.
    std::optional<std::chrono::system_clock::time_point> m_returnDeadline;
};

} // namespace wf::im
