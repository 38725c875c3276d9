#pragma once

#include "model/Snippet.h"

#include <cstdint>
#include <string>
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

    struct Edge {
        std::uint64_t from = 0;
        std::int32_t to = kNone;
    };

    // A character's number: a one-byte ASCII key is its byte, others are numbered as they come.
    std::int64_t characterId(const std::string& key) const;
    std::int64_t addCharacter(const std::string& key);
    std::int32_t child(std::int32_t node, std::int64_t character) const;
    std::int32_t addChild(std::int32_t node, std::int64_t character);
    std::size_t slot(std::uint64_t from) const;
    void growEdges();

    std::vector<Node> m_nodes;
    std::unordered_map<std::string, std::int64_t> m_characterIds;
    // Open addressing on (node, character), at most half full.
    std::vector<Edge> m_edges;
    std::size_t m_edgeCount = 0;
    // The snippets that some node names, copied so a match can hand one back.
    std::vector<Snippet> m_snippets;
};

} // namespace wf
