#pragma once

#include "model/Snippet.h"
#include "model/Uuid.h"
#include "text/GraphemeSegmenter.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace wf {

// The enabled, non-empty abbreviations of a snippet list, arranged so a match costs the same
// however long the list is. It mirrors the list's order and keeps only ids, never the texts:
// a match names the snippet's id and its place in the list.
class AbbreviationIndex {
public:
    // The snippet a match found: its id and where it stands in the mirrored list.
    struct Hit {
        Uuid id;
        std::size_t position = 0;
    };

    AbbreviationIndex() = default;
    explicit AbbreviationIndex(const std::vector<Snippet>& snippets);

    // The whole list, in order; ids are unique in it.
    void rebuild(const std::vector<Snippet>& snippets);
    // One snippet appended at the end of the list: O(its abbreviation's length).
    void add(const Snippet& snippet);
    // The snippet with this id, in place, took a new abbreviation or enabled flag.
    void update(const Snippet& snippet);
    // The snippet with this id left the list.
    void remove(const Uuid& id);

    // How many snippets the mirrored list holds, enabled or not.
    std::size_t size() const { return m_byId.size(); }
    // The most characters of an enabled abbreviation; 0 for none.
    std::int64_t longestAbbreviation() const;

private:
    friend class MatchEngine;

    static constexpr std::int32_t kNone = -1;

    // A trie over abbreviations read from their last character back, one canonical character per
    // edge. A node at depth N ends the abbreviations of N characters spelled by its path.
    struct Node {
        std::int32_t parent = kNone;
        std::int32_t character = kNone;
        // Entries whose path runs through or ends here; a node nobody uses is freed.
        std::uint32_t uses = 0;
        // Its Ending while some abbreviation ends here, else kNone: most nodes end none.
        std::int32_t ending = kNone;
    };

    // The abbreviations that end at one node.
    struct Ending {
        // Earliest entry, and earliest whose first character skips the boundary test.
        std::int32_t earliest = kNone;
        std::int32_t earliestWithoutBoundary = kNone;
        // All of them, earliest first, linked through Entry::nextEnding.
        std::int32_t entries = kNone;
    };

    struct Edge {
        std::uint32_t node = 0;
        std::uint32_t character = 0;
        std::int32_t to = kNone;
    };

    // One snippet of the list. Its slot grows with its place in the list.
    struct Entry {
        Uuid id;
        std::uint32_t slot = 0;
        std::int32_t node = kNone;
        std::int32_t nextEnding = kNone;
        std::int32_t characters = 0;
        bool wordLike = false;
    };

    // A character's number: a one-byte ASCII key is its byte, others are numbered as they come.
    std::int32_t characterId(const std::string& key) const;
    std::int32_t addCharacter(const std::string& key);
    std::int32_t child(std::int32_t node, std::int32_t character) const;
    std::int32_t addChild(std::int32_t node, std::int32_t character);
    void eraseEdge(std::int32_t node, std::int32_t character);
    std::size_t slotOf(std::int32_t node, std::int32_t character) const;
    void growEdges();

    void clear();
    std::int32_t newEntry(const Snippet& snippet, std::uint32_t slot);
    void attach(std::int32_t entry, const Snippet& snippet);
    void detach(std::int32_t entry);
    void refreshEarliest(Ending& ending) const;

    // Live slots before this one, so the list position of an entry is known in O(log n).
    std::size_t position(std::uint32_t slot) const;
    void addSlot();
    void changeSlot(std::uint32_t slot, std::int32_t delta);

    std::vector<Node> m_nodes;
    std::vector<std::int32_t> m_freeNodes;
    std::vector<Ending> m_endings;
    std::vector<std::int32_t> m_freeEndings;
    std::unordered_map<std::string, std::int32_t> m_characterIds;
    // Open addressing on (node, character), at most three quarters full.
    std::vector<Edge> m_edges;
    std::size_t m_edgeCount = 0;
    std::vector<Entry> m_entries;
    std::vector<std::int32_t> m_freeEntries;
    std::unordered_map<Uuid, std::int32_t, UuidHash> m_byId;
    // A Fenwick tree over slots: 1 for a slot still in the list.
    std::vector<std::int32_t> m_liveSlots;
    // Enabled abbreviations by character count.
    std::map<std::int64_t, std::int64_t> m_lengths;
    text::GraphemeSegmenter m_segmenter;
    std::vector<std::string> m_characters;
};

} // namespace wf
