#pragma once

#include "model/Snippet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wf {

// The enabled, non-empty abbreviations of a snippet list, arranged so a match costs the same
// however long the list is.
class AbbreviationIndex {
public:
    AbbreviationIndex() = default;
    explicit AbbreviationIndex(const std::vector<Snippet>& snippets);

    void rebuild(const std::vector<Snippet>& snippets);

private:
    friend class MatchEngine;

    static constexpr std::int32_t kNone = -1;

    // A trie over abbreviations read from their last character back, one canonical character per
    // edge. A node at depth N ends the abbreviations of N characters spelled by its path; equal
    // abbreviations share it, so only the earliest of them in list order can ever win there.
    struct Node {
        // Earliest snippet ending here, and earliest whose first character skips the boundary test.
        std::int32_t earliest = kNone;
        std::int32_t earliestWithoutBoundary = kNone;
    };

    std::int32_t child(std::int32_t node, std::string_view key) const;
    std::int32_t addChild(std::int32_t node, std::string_view key);
    static std::string edgeKey(std::int32_t node, std::string_view key);

    std::vector<Node> m_nodes;
    std::unordered_map<std::string, std::int32_t> m_edges;
    // The snippets that some node names, copied so a match can hand one back.
    std::vector<Snippet> m_snippets;
};

} // namespace wf
