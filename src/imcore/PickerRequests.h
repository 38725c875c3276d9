#pragma once

#include "imcore/ExpansionSources.h"
#include "imcore/InsertionPlan.h"
#include "model/KeyChord.h"
#include "model/Snippet.h"
#include "model/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wf::im {

// The component's side of the snippet picker and of fill-in forms: the shortcut it watches for in
// text fields, the one request it has open with the app, and the answer, kept until the field
// that asked has the focus again: a chosen snippet then becomes a replacement with nothing to
// delete; a filled-in form goes to the session, whose abbreviation still stands in the field.
class PickerRequests {
public:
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
};

} // namespace wf::im
