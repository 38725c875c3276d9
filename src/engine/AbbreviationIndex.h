#pragma once

#include "model/NumberTable.h"
#include "model/Snippet.h"
#include "model/Uuid.h"
#include "text/CaseMapping.h"
#include "text/GraphemeSegmenter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf {

// The enabled, non-empty abbreviations of a snippet list, arranged so a match costs the same
// however long the list is. It mirrors the list's order and keeps ids and one compact key per
// distinct abbreviation in flat tables, no node per character and no label or content: a match
// names the snippet's id and its place in the list. A snippet that matches the case typed has
// its raised spellings indexed beside its own, each an entry of its own at the snippet's place.
class AbbreviationIndex {
public:
    // The snippet a match found: its id, where it stands in the mirrored list, the spelling its
    // abbreviation was typed in and how many characters that spelling has.
    struct Hit {
        Uuid id;
        std::size_t position = 0;
        text::CaseMapping::Form form = text::CaseMapping::Form::asStored;
        std::int64_t characters = 0;
    };

    AbbreviationIndex() = default;
    // Raised spellings by these rules rather than the program's locale.
    explicit AbbreviationIndex(text::CaseMapping caseMapping) : m_caseMapping(std::move(caseMapping)) {}
    explicit AbbreviationIndex(const std::vector<Snippet>& snippets,
                               text::CaseMapping caseMapping = text::CaseMapping::ofProgram());

    // The whole list, in order; ids are unique in it.
    void rebuild(const std::vector<Snippet>& snippets);
    // Room for this many snippets, so a list added one by one leaves no slack behind.
    void reserve(std::size_t count);
    // One snippet appended at the end of the list: O(its abbreviation's length).
    void add(const Snippet& snippet);
    // The snippet with this id, in place, took a new abbreviation, enabled flag or case rule.
    void update(const Snippet& snippet);
    // The snippet with this id left the list.
    void remove(const Uuid& id);

    // How many snippets the mirrored list holds, enabled or not.
    std::size_t size() const { return m_ids.size(); }
    // The most characters of an enabled abbreviation; 0 for none.
    std::int64_t longestAbbreviation() const;

private:
    friend class MatchEngine;

    static constexpr std::int32_t kNone = -1;
    static constexpr std::uint64_t kHashStart = 0xCBF29CE484222325ULL;
    // Buckets of the filter on an abbreviation's last character.
    static constexpr std::size_t kLastCharacterBuckets = 4096;

    // Appends one character's canonical key to a key read from its end: a printable ASCII byte
    // stands for itself, any other character is marked and counted so no two spellings meet.
    static void appendReversed(std::string& key, std::string_view character);
    static std::uint64_t extendHash(std::uint64_t hash, std::string_view bytes);
    static std::size_t bucketOf(std::uint64_t lastCharacterHash);

    // Every entry with one canonical abbreviation.
    struct Ending {
        // The abbreviation's characters from the last one back, as appendReversed writes them.
        std::string key;
        std::int32_t characters = 0;
        std::uint32_t bucket = 0;
        // All of them, earliest first, linked through Entry::nextEnding.
        std::int32_t entries = kNone;
        // The earliest whose first character skips the boundary test.
        std::int32_t earliestWithoutBoundary = kNone;
    };

    // One snippet of the list, or one raised spelling of its abbreviation. Its slot grows with its
    // place in the list; a spelling shares its snippet's id and slot.
    struct Entry {
        Uuid id;
        std::uint32_t slot = 0;
        std::int32_t ending = kNone;
        std::int32_t nextEnding = kNone;
        // The snippet's spellings, linked from its own entry, which alone is found by id.
        std::int32_t nextVariant = kNone;
        text::CaseMapping::Form form = text::CaseMapping::Form::asStored;
        bool wordLike = false;
    };

    // The ending with this key, or kNone.
    std::int32_t findEnding(std::string_view key, std::uint64_t hash) const;
    // Whether some abbreviation may end with a character of this hash.
    bool mayEndWith(std::uint64_t lastCharacterHash) const
    {
        return m_lastCharacters[bucketOf(lastCharacterHash)] > 0;
    }

    void clear();
    std::int32_t newEntry(const Snippet& snippet, std::uint32_t slot);
    std::int32_t entryOf(const Uuid& id) const;
    void attach(std::int32_t entry, const Snippet& snippet);
    void attachKey(std::int32_t entry, std::string_view abbreviation);
    void detach(std::int32_t entry);
    void detachKey(std::int32_t entry);
    void refreshEarliest(Ending& ending) const;
    std::uint64_t entryHash(std::int32_t entry) const;
    std::uint64_t endingHash(std::int32_t ending) const;

    // Live slots before this one, so the list position of an entry is known in O(log n).
    std::size_t position(std::uint32_t slot) const;
    void addSlot();
    void changeSlot(std::uint32_t slot, std::int32_t delta);

    std::vector<Ending> m_endings;
    std::vector<std::int32_t> m_freeEndings;
    NumberTable m_endingsByKey;
    std::vector<Entry> m_entries;
    std::vector<std::int32_t> m_freeEntries;
    NumberTable m_ids;
    // A Fenwick tree over slots: 1 for a slot still in the list.
    std::vector<std::int32_t> m_liveSlots;
    // How many distinct enabled abbreviations have each character count; the last is the
    // longest, so the vector is no longer than that.
    std::vector<std::uint32_t> m_lengths;
    // Distinct enabled abbreviations by the bucket of their last character: most keys typed end
    // no abbreviation, and this says so at once.
    std::array<std::uint32_t, kLastCharacterBuckets> m_lastCharacters{};
    text::CaseMapping m_caseMapping = text::CaseMapping::ofProgram();
    text::GraphemeSegmenter m_segmenter;
    std::vector<std::string> m_characters;
    std::vector<text::CaseMapping::Variant> m_variants;
    std::string m_key;
};

} // namespace wf
