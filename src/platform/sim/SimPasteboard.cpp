#include "platform/sim/SimPasteboard.h"

namespace wf {

std::vector<std::string> SimPasteboard::types(std::size_t item)
{
    std::vector<std::string> result;
    if (item < m_items.size()) {
        for (const auto& [type, bytes] : m_items[item]) {
            result.push_back(type);
        }
    }
    return result;
}

std::optional<Bytes> SimPasteboard::data(std::size_t item, const std::string& type)
{
    // An index past the end, an unreadable type and an absent type all give the same empty answer.
    if (item >= m_items.size() || m_unreadable.count({item, type}) != 0) {
        return std::nullopt;
    }
    const auto found = m_items[item].find(type);
    if (found == m_items[item].end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> SimPasteboard::string(const std::string& type)
{
    // Only the first item is asked. Its bytes are copied unconverted, zeros included.
    auto bytes = data(0, type);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

void SimPasteboard::clearContents()
{
    m_items.clear();
    m_unreadable.clear();
    ++m_contentGeneration;
}

void SimPasteboard::setString(const std::string& text, const std::string& type)
{
    if (m_items.empty()) {
        m_items.emplace_back();
    }
    m_items.front()[type] = bytes(text);
    ++m_contentGeneration;
}

void SimPasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    m_items.insert(m_items.end(), items.begin(), items.end());
    ++m_contentGeneration;
    m_primarySelection.reset();
}

void SimPasteboard::mirrorToPrimarySelection()
{
    // Becomes empty when the first item has no readable plain text.
    m_primarySelection = string(kPlainTextType);
}

void SimPasteboard::copy(const std::vector<PasteboardItem>& items)
{
    clearContents();
    writeItems(items);
}

void SimPasteboard::copyText(const std::string& text)
{
    clearContents();
    setString(text, kPlainTextType);
}

void SimPasteboard::markUnreadable(std::size_t item, const std::string& type)
{
    m_unreadable.emplace(item, type);
}

} // namespace wf
