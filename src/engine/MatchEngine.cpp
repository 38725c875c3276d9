/*
 * Keeps the tail of what was typed as whole user-perceived characters and finds the abbreviation
 * it ends with. Typed events reach append(), which splits their text, lets a newline or tab empty
 * the buffer and trims the oldest characters. Matching compares normalized keys from the last
 * character backwards, either over a plain list or through hashes against the index. In both, the
 * longest abbreviation wins, and one that needs a word boundary is passed over right after a
 * letter or number. The index path reuses mutable scratch members, so even const matching on one
 * engine must not run concurrently.
 */
#include "engine/MatchEngine.h"

#include "text/CharacterClass.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace wf {

namespace {

// The platform hands over at most this many UTF-16 units of a key's text.
constexpr std::size_t kMaxKeyTextUnits = 8;

bool isAsciiByte(char byte)
{
    // Where char is signed, a byte such as 0xC3 is negative and would pass for ASCII without the
    // cast.
    return static_cast<unsigned char>(byte) < 0x80;
}

} // namespace

MatchEngine::Character MatchEngine::character(std::string text)
{
    Character c;
    c.key = text::normalized(text);
    c.wordCharacter = text::isLetter(text) || text::isNumber(text);
    // Moved last, because the key and the letter test above still read the text.
    c.text = std::move(text);
    return c;
}

std::string MatchEngine::buffer() const
{
    std::string out;
    for (const auto& c : m_characters) {
        out += c.text;
    }
    return out;
}

// Unlike append(), this keeps newlines and tabs as characters and does not trim; the next append()
// applies the length.
void MatchEngine::setBuffer(std::string_view text)
{
    m_characters.clear();
    for (auto& c : m_segmenter.split(text)) {
        m_characters.push_back(character(std::move(c)));
    }
}

// Takes effect at the next append(); characters already held are not trimmed here.
void MatchEngine::setMaxLength(std::int64_t maxLength)
{
    m_maxLength = maxLength;
}

void MatchEngine::takeBufferOf(const MatchEngine& other)
{
    m_characters = other.m_characters;
    // The length comes along so that both engines trim at the same point and their buffers stay
    // alike.
    m_maxLength = other.m_maxLength;
}

void MatchEngine::reset()
{
    m_characters.clear();
}

void MatchEngine::backspace()
{
    if (!m_characters.empty()) {
        m_characters.pop_back();
    }
}

bool MatchEngine::type(const InputEvent& event)
{
    // The caret may have moved, so the typed word is over.
    if (event.modifiers.hasAnyOf(Modifier::command | Modifier::control) || isNavigationOrLineKey(event.key)) {
        reset();
        return false;
    }
    if (event.key == Key::backspace) {
        backspace();
        return false;
    }
    // A dead key types nothing and leaves the buffer alone.
    if (event.text.empty()) {
        return false;
    }
    const std::u16string_view units(event.text.data(), std::min(event.text.size(), kMaxKeyTextUnits));
    append(text::utf16ToUtf8(units));
    // True even if append() kept nothing, as with a lone tab; matching an empty buffer then finds
    // no snippet.
    return true;
}

// The text must not be empty, since its first byte is read once the buffer holds something.
void MatchEngine::add(std::string text)
{
    // An ASCII scalar on either side of the seam always starts a new character.
    if (m_characters.empty() || (isAsciiByte(m_characters.back().text.back()) && isAsciiByte(text.front()))) {
        m_characters.push_back(character(std::move(text)));
        return;
    }
    // Otherwise the seam is decided on the last character and the new one together: a lone mark
    // joins the letter before it, a lone regional indicator pairs up with the one before it.
    auto parts = m_segmenter.split(m_characters.back().text + text);
    // Two parts with the first as long as the old last character mean the seam held, and that
    // character stays as it is. An "e" followed by a combining acute gives one part of three bytes
    // instead, which replaces the "e".
    if (parts.size() == 2 && parts[0].size() == m_characters.back().text.size()) {
        m_characters.push_back(character(std::move(parts[1])));
        return;
    }
    m_characters.pop_back();
    for (auto& part : parts) {
        m_characters.push_back(character(std::move(part)));
    }
}

void MatchEngine::append(std::string_view text)
{
    // ASCII text alone is not enough for the short way: after a non-ASCII character the segmenter
    // has to decide whether the two join.
    const bool asciiSeam = m_characters.empty() || isAsciiByte(m_characters.back().text.back());
    if (asciiSeam && text::isAscii(text)) {
        // Every ASCII byte is a character of its own here; a CR LF pair empties the buffer
        // like its CR alone would.
        for (char byte : text) {
            // Control bytes outside 0x09 to 0x0D, and 0x7F, fit neither branch and are dropped.
            // "ab", a tab and "cd" leave "cd".
            if (byte >= 0x20 && byte < 0x7F) {
                m_characters.push_back(Character{std::string(1, byte), std::string(1, byte),
                                                 (byte >= '0' && byte <= '9') ||
                                                     (byte >= 'a' && byte <= 'z') ||
                                                     (byte >= 'A' && byte <= 'Z')});
            } else if (byte >= 0x09 && byte <= 0x0D) {
                m_characters.clear();
            }
        }
    } else {
        for (auto& c : m_segmenter.split(text)) {
            if (text::isNewline(c) || text::isTab(c)) {
                m_characters.clear();
            } else if (!text::isControlOnly(c)) {
                add(std::move(c));
            }
        }
    }
    // A negative length counts as zero, which would otherwise become a huge unsigned number and
    // keep everything.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(m_maxLength, 0));
    while (m_characters.size() > keep) {
        m_characters.pop_front();
    }
}

std::optional<MatchEngine::ListHit> MatchEngine::matchInList(const std::vector<Snippet>& snippets) const
{
    const Snippet* winner = nullptr;
    text::CaseMapping::Form winnerForm = text::CaseMapping::Form::asStored;
    std::size_t winnerCount = 0;
    const std::size_t size = m_characters.size();
    std::vector<text::CaseMapping::Variant> spellings;
    for (const auto& snippet : snippets) {
        if (!snippet.enabled || snippet.abbreviation.empty()) {
            continue;
        }
        if (snippet.matchCase) {
            m_caseMapping.variants(snippet.abbreviation, spellings);
        } else {
            spellings.clear();
        }
        // The stored spelling goes first, so it keeps the win over another spelling of equal
        // length.
        spellings.insert(spellings.begin(), {text::CaseMapping::Form::asStored, snippet.abbreviation});
        for (const auto& spelling : spellings) {
            const auto abbreviation = m_segmenter.split(spelling.text);
            const std::size_t count = abbreviation.size();
            if (count > size) {
                continue;
            }
            // With three characters against a buffer of five, index 2 is compared with 4, then 1
            // with 3, then 0 with 2.
            bool ends = true;
            for (std::size_t i = 0; i < count && ends; ++i) {
                ends = text::normalized(abbreviation[count - 1 - i]) == m_characters[size - 1 - i].key;
            }
            if (!ends) {
                continue;
            }
            // "sig" does not fire at the end of "desig", while ";sig" may follow a letter. The
            // start of the buffer counts as a boundary.
            const bool wordLike =
                text::isLetter(abbreviation.front()) || text::isNumber(abbreviation.front());
            if (wordLike && count < size && m_characters[size - count - 1].wordCharacter) {
                continue;
            }
            // Only a strictly longer abbreviation replaces the winner, so on a tie the snippet
            // earlier in the list stays.
            if (!winner || count > winnerCount) {
                winner = &snippet;
                winnerForm = spelling.form;
                winnerCount = count;
            }
        }
    }
    if (!winner) {
        return std::nullopt;
    }
    return ListHit{*winner, winnerForm, static_cast<std::int64_t>(winnerCount)};
}

std::optional<Snippet> MatchEngine::match(const std::vector<Snippet>& snippets) const
{
    auto hit = matchInList(snippets);
    if (!hit) {
        return std::nullopt;
    }
    return std::move(hit->snippet);
}

std::optional<AbbreviationIndex::Hit> MatchEngine::match(const AbbreviationIndex& index) const
{
    const std::size_t size = m_characters.size();
    const auto deepest = std::min<std::size_t>(size, static_cast<std::size_t>(index.longestAbbreviation()));
    // Zero when the buffer is empty or the index's longest abbreviation has length zero.
    if (deepest == 0) {
        return std::nullopt;
    }
    m_reversedKey.clear();
    m_depthHashes.clear();
    m_depthBytes.clear();
    std::uint64_t hash = AbbreviationIndex::kHashStart;
    for (std::size_t depth = 1; depth <= deepest; ++depth) {
        const std::size_t from = m_reversedKey.size();
        AbbreviationIndex::appendReversed(m_reversedKey, m_characters[size - depth].key);
        // The view is taken after the append, which may have moved the string's storage. Only the
        // new bytes are hashed, so the hash and byte length noted for depth 3 cover exactly the
        // last three characters.
        hash = AbbreviationIndex::extendHash(hash, std::string_view(m_reversedKey).substr(from));
        if (depth == 1 && !index.mayEndWith(hash)) {
            return std::nullopt;
        }
        m_depthHashes.push_back(hash);
        m_depthBytes.push_back(m_reversedKey.size());
    }
    // Longer abbreviations win, so the first candidate found from the longest down is the one.
    for (std::size_t depth = deepest; depth > 0; --depth) {
        // No abbreviation has this length, so the lookup can be spared.
        if (index.m_lengths[depth] == 0) {
            continue;
        }
        const std::int32_t found = index.findEnding(
            std::string_view(m_reversedKey).substr(0, m_depthBytes[depth - 1]), m_depthHashes[depth - 1]);
        if (found == AbbreviationIndex::kNone) {
            continue;
        }
        const auto& ending = index.m_endings[static_cast<std::size_t>(found)];
        // At depth 3 in a buffer of five, the character before the abbreviation is index 1.
        const bool boundary = depth == size || !m_characters[size - depth - 1].wordCharacter;
        // Without a boundary only an entry that needs none may fire; if there is none, a shorter
        // abbreviation still gets its turn.
        const std::int32_t candidate = boundary ? ending.entries : ending.earliestWithoutBoundary;
        if (candidate != AbbreviationIndex::kNone) {
            const auto& entry = index.m_entries[static_cast<std::size_t>(candidate)];
            return AbbreviationIndex::Hit{entry.id, index.position(entry.slot), entry.form,
                                          static_cast<std::int64_t>(depth)};
        }
    }
    return std::nullopt;
}

} // namespace wf
