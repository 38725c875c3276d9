#pragma once

#include "platform/Pasteboard.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wf {

// An in-memory clipboard of items, each mapping types to bytes.
class SimPasteboard : public Pasteboard {
public:
    std::size_t itemCount() override { return m_items.size(); }
    std::vector<std::string> types(std::size_t item) override;
    std::optional<Bytes> data(std::size_t item, const std::string& type) override;
    std::optional<std::string> string(const std::string& type) override;
    void clearContents() override;
    void setString(const std::string& text, const std::string& type) override;
    std::int64_t contentGeneration() override { return m_contentGeneration; }
    void writeItems(const std::vector<PasteboardItem>& items) override;
    void mirrorToPrimarySelection() override;

    // The text the primary selection holds; none when nothing was mirrored there.
    const std::optional<std::string>& primarySelection() const { return m_primarySelection; }
    // What is held, unreadable types included.
    const std::vector<PasteboardItem>& items() const { return m_items; }
    // Another program copies: the clipboard holds exactly these items afterwards.
    void copy(const std::vector<PasteboardItem>& items);
    void copyText(const std::string& text);
    // The owner of the clipboard no longer answers for this type of this item; it stays listed.
    void markUnreadable(std::size_t item, const std::string& type);

    static Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

private:
    std::vector<PasteboardItem> m_items;
    std::set<std::pair<std::size_t, std::string>> m_unreadable;
    std::int64_t m_contentGeneration = 0;
    std::optional<std::string> m_primarySelection;
};

} // namespace wf
