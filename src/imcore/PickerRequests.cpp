/*
 * Holds at most one open request and one answer, and passes the answer from chosen() to take() or,
 * for a form, to takeFilledIn(). askedFrom() has to follow open() or openForm(), because both go
 * through drop(), which blanks the remembered field. The answer and the loss of the asking field
 * may come in either order, and whichever comes second starts the return deadline.
 */
#include "imcore/PickerRequests.h"

#include "engine/Template.h"
#include "imcore/FieldText.h"
#include "text/Graphemes.h"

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
    drop();
    // drop() leaves the counter alone, so ids do not repeat: prefix "p" gives "p-1", then "p-2". A
    // late answer to "p-1" then fails the comparison in chosen() and closed().
    m_open = m_prefix + "-" + std::to_string(++m_requests);
    return *m_open;
}

std::string PickerRequests::openForm(const Snippet& typed)
{
    // Must come before the assignment, since the drop() inside open() clears m_openForm.
    std::string id = open();
    m_openForm = typed;
    return id;
}

bool PickerRequests::closed(const std::string& requestId)
{
    if (!m_open || *m_open != requestId) {
        return false;
    }
    m_open.reset();
    m_openForm.reset();
    return true;
}

bool PickerRequests::chosen(const std::string& requestId, const Uuid& snippetId, const std::string& content)
{
    if (!m_open || *m_open != requestId) {
        return false;
    }
    m_open.reset();
    // The exchange empties m_openForm as it hands the snippet over; a set `typed` is what later
    // marks the answer as a form's.
    m_choice = Choice{snippetId, content, std::exchange(m_openForm, std::nullopt)};
    m_anyField = false;
    // The field went while the request was still open, so the wait counts from now and time spent
    // choosing costs nothing.
    if (m_askerGone) {
        m_returnDeadline = m_sources.now() + std::chrono::milliseconds(kReturnWindowMilliseconds);
    }
    return true;
}

void PickerRequests::chosenForAnyField(const Uuid& snippetId, const std::string& content)
{
    drop();
    m_choice = Choice{snippetId, content, std::nullopt};
    m_anyField = true;
}

std::optional<InsertionPlan> PickerRequests::take(bool askingFieldFocused)
{
    // A refused call leaves the choice in place for a later one.
    if (!m_choice || m_choice->typed || !askingFieldFocused) {
        return std::nullopt;
    }
    const auto rendered = Template::render(m_choice->content, m_sources.clipboardText(), m_sources.now());
    InsertionPlan plan;
    plan.deletion = InsertionPlan::Deletion::surroundingText;
    plan.commitText = rendered.text;
    plan.leftKeys = rendered.cursorOffsetFromEnd;
    plan.snippetId = m_choice->snippetId;
    m_choice.reset();
    return plan;
}

std::optional<Snippet> PickerRequests::takeFilledIn(bool askingFieldFocused)
{
    if (!m_choice || !m_choice->typed || !askingFieldFocused) {
        return std::nullopt;
    }
    Snippet filled = std::move(*m_choice->typed);
    filled.content = std::move(m_choice->content);
    m_choice.reset();
    return filled;
}

void PickerRequests::drop()
{
    m_open.reset();
    m_openForm.reset();
    m_choice.reset();
    m_anyField = false;
    m_asker = FieldState{};
    m_askerGone = false;
    m_returnDeadline.reset();
}

void PickerRequests::askedFrom(const FieldState& field)
{
    m_asker = field;
}

bool PickerRequests::showsAnotherField(const FieldState& field) const
{
    if (!field.hasSurroundingText) {
        return false;
    }
    return !m_asker.hasSurroundingText || field.surroundingText != m_asker.surroundingText ||
           field.cursor != m_asker.cursor || field.anchor != m_asker.anchor;
}

void PickerRequests::askingFieldGone()
{
    // A repeated call stops here, so it cannot push the deadline back.
    if (m_anyField || m_askerGone || (!m_open && !m_choice)) {
        return;
    }
    m_askerGone = true;
    if (m_choice) {
        m_returnDeadline = m_sources.now() + std::chrono::milliseconds(kReturnWindowMilliseconds);
    }
}

bool PickerRequests::returned(const FieldState& field) const
{
    // The deadline itself still counts: an answer in at 10.000 s can be matched up to and
    // including 13.000 s.
    if (!awaitsReturn() || !m_returnDeadline || m_sources.now() > *m_returnDeadline || isSecretField(field)) {
        return false;
    }
    const auto before = textBeforeCaret(field);
    if (!before) {
        return false;
    }
    if (m_choice->typed) {
        return text::hasSuffix(*before, m_choice->typed->abbreviation);
    }
    // Without the first test, an asker that reported no text could equal a field that is merely
    // empty.
    return textBeforeCaret(m_asker).has_value() && field.surroundingText == m_asker.surroundingText &&
           field.cursor == m_asker.cursor && field.anchor == m_asker.anchor;
}

bool PickerRequests::expire()
{
    if (!awaitsReturn()) {
        return false;
    }
    drop();
    return true;
}

} // namespace wf::im
