#pragma once

#include "engine/AbbreviationIndex.h"
#include "model/Snippet.h"
#include "platform/InputEvent.h"
#include "text/CaseMapping.h"
#include "text/GraphemeSegmenter.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf {

// The last characters the user typed, and which snippet's abbreviation they now end with.
class MatchEngine {
public:
    static constexpr std::int64_t kDefaultMaxLength = 80;

    std::string buffer() const;
    void setBuffer(std::string_view text);
    std::int64_t maxLength() const { return m_maxLength; }
    void setMaxLength(std::int64_t maxLength);

    // The other's characters and length, keeping this engine's own segmenter.
    void takeBufferOf(const MatchEngine& other);

    void reset();
    void append(std::string_view text);
    void backspace();
    // What a typed key does to the buffer: a shortcut or a navigation key starts afresh,
    // BackSpace takes a character back, text is appended. True when text was appended, so a
    // match may end here.
    bool type(const InputEvent& event);

    // The plain rule's winner, with the spelling its abbreviation was typed in.
    struct ListHit {
        Snippet snippet;
        text::CaseMapping::Form form = text::CaseMapping::Form::asStored;
        std::int64_t characters = 0;
    };

    // Raised spellings of abbreviations by these rules rather than the program's locale.
    void setCaseMapping(text::CaseMapping caseMapping) { m_caseMapping = std::move(caseMapping); }

    // The plain rule: one pass over the list in order, each abbreviation in each of its spellings.
    std::optional<ListHit> matchInList(const std::vector<Snippet>& snippets) const;
    std::optional<Snippet> match(const std::vector<Snippet>& snippets) const;
    // The same winner as the plain rule over the list the index mirrors.
    std::optional<AbbreviationIndex::Hit> match(const AbbreviationIndex& index) const;

private:
    // One user-perceived character of the buffer with what matching asks of it.
    struct Character {
        std::string text;
        // Canonical composition: canonically equivalent characters have equal keys.
        std::string key;
        // Letter or number: an abbreviation that begins with one cannot fire right after it.
        bool wordCharacter = false;
    };

    static Character character(std::string text);
    void add(std::string text);

    // Oldest first.
    std::deque<Character> m_characters;
    std::int64_t m_maxLength = kDefaultMaxLength;
    text::CaseMapping m_caseMapping = text::CaseMapping::ofProgram();
    mutable text::GraphemeSegmenter m_segmenter;
    // The buffer's last characters as the index spells its keys, and per depth the key's hash and
    // length: kept between matches so a key typed allocates nothing.
    mutable std::string m_reversedKey;
    mutable std::vector<std::uint64_t> m_depthHashes;
    mutable std::vector<std::size_t> m_depthBytes;
};

} // namespace wf
