#include "imcore/FieldReports.h"

#include "imcore/FieldText.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <cstddef>

namespace wf::im {

namespace {

// Characters typed kept for the comparison: an abbreviation's end and the margin of a late report.
constexpr std::size_t kRecentCharacters = 8;
// Bytes of the text before the caret kept from a report: enough for the characters above in any
// normal form.
constexpr std::size_t kKeptTextBytes = 256;

// The characters from `from` to the end.
std::string joinedFrom(const std::vector<std::string>& characters, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < characters.size(); ++i) {
        text += characters[i];
    }
    return text;
}

std::string_view tail(std::string_view text)
{
    if (text.size() <= kKeptTextBytes) {
        return text;
    }
    std::size_t from = text.size() - kKeptTextBytes;
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) {
        ++from;
    }
    return text.substr(from);
}

} // namespace

void FieldReports::typed(std::string_view character)
{
    m_typedSinceFocus = true;
    for (auto& each : text::graphemes(character)) {
        m_recent.push_back(std::move(each));
    }
    if (m_recent.size() > kRecentCharacters) {
        m_recent.erase(m_recent.begin(), m_recent.end() - kRecentCharacters);
    }
}

void FieldReports::erased()
{
    if (!m_recent.empty()) {
        m_recent.pop_back();
    }
}

void FieldReports::lostTrack()
{
    m_recent.clear();
}

void FieldReports::reported(const FieldState& field)
{
    // A report without the text before the caret (none kept, a selection open) shows nothing.
    // Until a key is typed, a report may still be the last field's text, kept by the framework.
    const auto before = textBeforeCaret(field);
    if (!before || !m_typedSinceFocus) {
        return;
    }
    // Nothing before the caret, from a field that has never shown a key, says nothing of the keys:
    // KWin tells it after each key to a terminal that never reports its text.
    if (before->empty() && !m_live) {
        return;
    }
    m_reportedSinceFocus = true;
    m_lastTextBeforeCaret = std::string(tail(*before));
    // The key just typed, with the one before it where there is one: a single character may stand
    // before the caret by chance.
    const std::size_t shown = std::min<std::size_t>(m_recent.size(), 2);
    if (shown > 0 && text::hasSuffix(m_lastTextBeforeCaret, joinedFrom(m_recent, m_recent.size() - shown))) {
        m_live = true;
    }
}

void FieldReports::focusMoved()
{
    m_recent.clear();
    m_live = false;
    m_typedSinceFocus = false;
    m_reportedSinceFocus = false;
    m_lastTextBeforeCaret.clear();
}

std::optional<std::string_view> FieldReports::latestTextBeforeCaret() const
{
    if (!m_reportedSinceFocus) {
        return std::nullopt;
    }
    return m_lastTextBeforeCaret;
}

bool FieldReports::agreesWith(const std::vector<std::string>& typed) const
{
    if (!m_reportedSinceFocus) {
        return true;
    }
    for (std::size_t behind = 0; behind <= kMaxCharactersBehind; ++behind) {
        if (behind >= typed.size()) {
            return true;
        }
        std::string shown;
        for (std::size_t i = 0; i + behind < typed.size(); ++i) {
            shown += typed[i];
        }
        if (text::hasSuffix(m_lastTextBeforeCaret, shown)) {
            return true;
        }
    }
    return false;
}

} // namespace wf::im
