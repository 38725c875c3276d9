/*
 * Holds at most one open request and one chosen snippet: open() issues an id, chosen() accepts
 * only that id, and take() renders the choice once the right field has the focus.
 */
#include "imcore/PickerRequests.h"

#include "engine/Template.h"

#include <utility>
#include <variant>

namespace wf::im {

PickerRequests::PickerRequests(std::string prefix, ExpansionSources sources)
    : m_prefix(std::move(prefix)), m_sources(std::move(sources))
{
}

void PickerRequests::setShortcut(const std::string& portableText)
{
    m_shortcut.reset();
    if (portableText.empty()) {
        return;
    }
    auto parsed = KeyChord::parse(portableText);
    if (auto* chord = std::get_if<KeyChord>(&parsed)) {
        m_shortcut = std::move(*chord);
    }
}

std::string PickerRequests::open()
{
    m_choice.reset();
    // The counter makes each id new, "p-1" then "p-2" for prefix "p", so a late answer to an
    // earlier request no longer matches.
    m_open = m_prefix + "-" + std::to_string(++m_requests);
    return *m_open;
}

bool PickerRequests::chosen(const std::string& requestId, const Uuid& snippetId, const std::string& content)
{
    if (!m_open || *m_open != requestId) {
        return false;
    }
    // Closing the request here also makes a second answer with the same id fail the test above.
    m_open.reset();
    m_choice = Choice{snippetId, content};
    m_anyField = false;
    return true;
}

void PickerRequests::chosenForAnyField(const Uuid& snippetId, const std::string& content)
{
    m_open.reset();
    m_choice = Choice{snippetId, content};
    m_anyField = true;
}

std::optional<InsertionPlan> PickerRequests::take(bool askingFieldFocused)
{
    // The choice stays in place when the field lacks the focus, so the caller can ask again later.
    if (!m_choice || !askingFieldFocused) {
        return std::nullopt;
    }
    const auto rendered = Template::render(m_choice->content, m_sources.clipboardText(), m_sources.now());
    InsertionPlan plan;
    plan.deletion = InsertionPlan::Deletion::surroundingText;
    // Both delete counts keep their default of zero, as no abbreviation was typed.
    plan.commitText = rendered.text;
    plan.leftKeys = rendered.cursorOffsetFromEnd;
    plan.snippetId = m_choice->snippetId;
    m_choice.reset();
    return plan;
}

void PickerRequests::drop()
{
    m_open.reset();
    m_choice.reset();
}

} // namespace wf::im
