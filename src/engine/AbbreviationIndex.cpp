/*
 * Finds by hash which enabled abbreviations have a given canonical spelling, and keeps that
 * current as the snippet list changes. A snippet becomes an entry; attach turns its abbreviation,
 * plus the raised spellings when matchCase is set, into keys written from the last character back,
 * and entries with equal keys hang on one ending. Length counts, last-character buckets and the
 * tree of live slots must move in step with these tables, so changes go through attach and detach.
 * Entries and endings refer to each other by number, and freed numbers are reused.
 */
#include "engine/AbbreviationIndex.h"

#include "text/CharacterClass.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace wf {

namespace {

// Opens a character that is not a printable ASCII byte; never a key of its own.
constexpr char kMarked = '\x01';
constexpr std::uint64_t kHashPrime = 0x100000001B3ULL;
// Seven bits a byte: enough for any length of a std::size_t.
constexpr std::size_t kLengthBytes = 10;

bool isPrintableAscii(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second.
    return c >= 0x20 && c < 0x7F;
}

} // namespace

AbbreviationIndex::AbbreviationIndex(const std::vector<Snippet>& snippets, text::CaseMapping caseMapping)
    : m_caseMapping(std::move(caseMapping))
{
    // The case mapping is already in place here, which matters because rebuild asks it for the
    // raised spellings.
    rebuild(snippets);
}

void AbbreviationIndex::appendReversed(std::string& key, std::string_view character)
{
    if (character.size() == 1 && isPrintableAscii(character[0])) {
        key.push_back(character[0]);
        return;
    }
    // Forward this is the mark, the length in groups of seven bits (all but the last flagged),
    // then the bytes; written backwards.
    std::array<char, kLengthBytes> length{};
    // A two-byte character C3 A9 is stored as A9 C3 02 01. A length of 200 gives the groups C8 (72
    // with the flag) and 01, stored after the reversed bytes as 01 C8 01, the last being the mark.
    std::size_t groups = 0;
    for (std::size_t rest = character.size();; ++groups) {
        length[groups] = static_cast<char>(rest & 0x7FU);
        rest >>= 7U;
        if (rest == 0) {
            ++groups;
            break;
        }
        length[groups] = static_cast<char>(length[groups] | 0x80);
    }
    key.append(character.rbegin(), character.rend());
    for (std::size_t i = groups; i > 0; --i) {
        key.push_back(length[i - 1]);
    }
    key.push_back(kMarked);
}

std::uint64_t AbbreviationIndex::extendHash(std::uint64_t hash, std::string_view bytes)
{
    for (const char byte : bytes) {
        // The cast keeps a negative char from being sign-extended over the whole hash. Since the
        // hash is carried from byte to byte, hashing a key in pieces gives the same value as
        // hashing it at once.
        hash = (hash ^ static_cast<unsigned char>(byte)) * kHashPrime;
    }
    return hash;
}

std::size_t AbbreviationIndex::bucketOf(std::uint64_t lastCharacterHash)
{
    // The shift folds high bits into the low ones, because the remainder by 4096 keeps just the
    // low 12 bits.
    return static_cast<std::size_t>((lastCharacterHash ^ (lastCharacterHash >> 29U)) % kLastCharacterBuckets);
}

std::int32_t AbbreviationIndex::findEnding(std::string_view key, std::uint64_t hash) const
{
    // The hash narrows the search and the full key decides, so two keys with the same hash are not
    // confused.
    return m_endingsByKey.find(
        hash, [&](std::int32_t number) { return m_endings[static_cast<std::size_t>(number)].key == key; });
}

std::uint64_t AbbreviationIndex::entryHash(std::int32_t entry) const
{
    return UuidHash{}(m_entries[static_cast<std::size_t>(entry)].id);
}

std::uint64_t AbbreviationIndex::endingHash(std::int32_t ending) const
{
    return extendHash(kHashStart, m_endings[static_cast<std::size_t>(ending)].key);
}

std::int32_t AbbreviationIndex::entryOf(const Uuid& id) const
{
    // Raised spellings carry the same id but are not put into m_ids, so this yields the snippet's
    // own entry.
    return m_ids.find(UuidHash{}(id), [&](std::int32_t number) {
        return m_entries[static_cast<std::size_t>(number)].id == id;
    });
}

void AbbreviationIndex::clear()
{
    m_endings.clear();
    m_freeEndings.clear();
    m_endingsByKey.clear();
    m_entries.clear();
    m_freeEntries.clear();
    m_ids.clear();
    m_liveSlots.clear();
    m_lengths.clear();
    m_lastCharacters.fill(0);
}

void AbbreviationIndex::reserve(std::size_t count)
{
    m_entries.reserve(count);
    m_ids.reserve(count, [this](std::int32_t entry) { return entryHash(entry); });
    // Most abbreviations are distinct.
    m_endings.reserve(count);
    m_endingsByKey.reserve(count, [this](std::int32_t ending) { return endingHash(ending); });
    m_liveSlots.reserve(count);
}

void AbbreviationIndex::rebuild(const std::vector<Snippet>& snippets)
{
    clear();
    const auto byEntry = [this](std::int32_t entry) { return entryHash(entry); };
    reserve(snippets.size());
    // Room for the raised spellings too, at most two a snippet, so the tables grow once.
    const auto following = static_cast<std::size_t>(std::count_if(
        snippets.begin(), snippets.end(), [](const Snippet& snippet) { return snippet.matchCase; }));
    m_entries.reserve(snippets.size() + 2 * following);
    m_endings.reserve(snippets.size() + 2 * following);
    m_endingsByKey.reserve(snippets.size() + 2 * following,
                           [this](std::int32_t ending) { return endingHash(ending); });
    // Every slot is live: the tree is summed up in one pass at the end, not per snippet.
    m_liveSlots.assign(snippets.size(), 1);
    for (std::size_t i = 0; i < snippets.size(); ++i) {
        // Disabled snippets get an entry and a slot too, so positions match the full list. The
        // entry is filled before it goes into m_ids, since entryHash reads the id back from
        // m_entries.
        const std::int32_t entry = newEntry(snippets[i], static_cast<std::uint32_t>(i));
        m_ids.insert(entry, UuidHash{}(snippets[i].id), byEntry);
        attach(entry, snippets[i]);
    }
    // Builds the Fenwick tree in linear time: each cell adds its finished sum to its parent, found
    // by adding the lowest set bit. Four live slots start as 1 1 1 1 and end as 1 2 1 4.
    for (std::size_t i = 1; i <= m_liveSlots.size(); ++i) {
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= m_liveSlots.size()) {
            m_liveSlots[parent - 1] += m_liveSlots[i - 1];
        }
    }
}

std::int32_t AbbreviationIndex::newEntry(const Snippet& snippet, std::uint32_t slot)
{
    std::int32_t entry = kNone;
    if (m_freeEntries.empty()) {
        entry = static_cast<std::int32_t>(m_entries.size());
        m_entries.emplace_back();
    } else {
        entry = m_freeEntries.back();
        m_freeEntries.pop_back();
    }
    // Assigning a whole Entry also resets the ending and the links of a reused number. Growing
    // m_entries may move it, so references into it must not be held across this method.
    m_entries[static_cast<std::size_t>(entry)] = Entry{.id = snippet.id, .slot = slot};
    return entry;
}

void AbbreviationIndex::add(const Snippet& snippet)
{
    // The slot is the old size of the tree. Slots of removed snippets are not handed out again
    // before the next rebuild, which keeps slot order equal to list order.
    const auto slot = static_cast<std::uint32_t>(m_liveSlots.size());
    addSlot();
    const std::int32_t entry = newEntry(snippet, slot);
    m_ids.insert(entry, UuidHash{}(snippet.id), [this](std::int32_t number) { return entryHash(number); });
    attach(entry, snippet);
}

void AbbreviationIndex::update(const Snippet& snippet)
{
    const std::int32_t entry = entryOf(snippet.id);
    if (entry == kNone) {
        return;
    }
    // The entry keeps its number, id and slot, so the snippet holds its place in the list and
    // m_ids needs no change. An unknown id was ignored above.
    detach(entry);
    attach(entry, snippet);
}

void AbbreviationIndex::remove(const Uuid& id)
{
    const std::int32_t entry = entryOf(id);
    if (entry == kNone) {
        return;
    }
    detach(entry);
    // The slot stays in the tree but counts as zero, so later snippets move up without being
    // renumbered: with slots 0, 1 and 2, removing slot 1 makes position(2) return 1.
    changeSlot(m_entries[static_cast<std::size_t>(entry)].slot, -1);
    m_ids.erase(entry, UuidHash{}(id), [this](std::int32_t number) { return entryHash(number); });
    m_freeEntries.push_back(entry);
}

void AbbreviationIndex::attach(std::int32_t entryNumber, const Snippet& snippet)
{
    // Such a snippet keeps an entry without an ending; it still counts in size() and in positions,
    // and a later update can attach it.
    if (!snippet.enabled || snippet.abbreviation.empty()) {
        return;
    }
    attachKey(entryNumber, snippet.abbreviation);
    if (!snippet.matchCase) {
        return;
    }
    m_caseMapping.variants(snippet.abbreviation, m_variants);
    for (auto& variant : m_variants) {
        const std::int32_t added = newEntry(snippet, m_entries[static_cast<std::size_t>(entryNumber)].slot);
        // Taken after newEntry, which may have moved the entries. The new spelling is then pushed
        // at the front of the list that starts at the snippet's own entry, where detach will find
        // it.
        Entry& spelling = m_entries[static_cast<std::size_t>(added)];
        spelling.form = variant.form;
        spelling.nextVariant = m_entries[static_cast<std::size_t>(entryNumber)].nextVariant;
        m_entries[static_cast<std::size_t>(entryNumber)].nextVariant = added;
        attachKey(added, variant.text);
    }
}

void AbbreviationIndex::attachKey(std::int32_t entryNumber, std::string_view abbreviation)
{
    m_key.clear();
    std::size_t lastCharacterBytes = 0;
    std::int32_t characters = 0;
    bool wordLike = false;
    if (std::all_of(abbreviation.begin(), abbreviation.end(), isPrintableAscii)) {
        // Each printable ASCII byte is a character of its own and its own canonical form.
        m_key.assign(abbreviation.rbegin(), abbreviation.rend());
        // The key begins with the abbreviation's last character, so its first lastCharacterBytes
        // bytes are what the bucket is computed from: "btw" has the key "wtb" and the bucket of
        // "w".
        lastCharacterBytes = 1;
        characters = static_cast<std::int32_t>(abbreviation.size());
        wordLike = std::isalnum(static_cast<unsigned char>(abbreviation.front())) != 0;
    } else {
        m_characters.clear();
        m_segmenter.split(abbreviation, m_characters);
        for (auto c = m_characters.rbegin(); c != m_characters.rend(); ++c) {
            appendReversed(m_key, text::normalized(*c));
            if (c == m_characters.rbegin()) {
                lastCharacterBytes = m_key.size();
            }
        }
        characters = static_cast<std::int32_t>(m_characters.size());
        wordLike = text::isLetter(m_characters.front()) || text::isNumber(m_characters.front());
    }
    Entry& entry = m_entries[static_cast<std::size_t>(entryNumber)];
    entry.wordLike = wordLike;

    const std::uint64_t hash = extendHash(kHashStart, m_key);
    std::int32_t endingNumber = findEnding(m_key, hash);
    if (endingNumber == kNone) {
        if (m_freeEndings.empty()) {
            endingNumber = static_cast<std::int32_t>(m_endings.size());
            m_endings.emplace_back();
        } else {
            endingNumber = m_freeEndings.back();
            m_freeEndings.pop_back();
        }
        Ending& made = m_endings[static_cast<std::size_t>(endingNumber)];
        // The key must be stored before the number goes into m_endingsByKey, because endingHash
        // computes the hash from it. The counts below grow once per distinct key, not once per
        // snippet.
        made = Ending{.key = m_key,
                      .characters = characters,
                      .bucket = static_cast<std::uint32_t>(bucketOf(
                          extendHash(kHashStart, std::string_view(m_key).substr(0, lastCharacterBytes))))};
        m_endingsByKey.insert(endingNumber, hash, [this](std::int32_t number) { return endingHash(number); });
        if (m_lengths.size() <= static_cast<std::size_t>(characters)) {
            m_lengths.resize(static_cast<std::size_t>(characters) + 1, 0);
        }
        ++m_lengths[static_cast<std::size_t>(characters)];
        ++m_lastCharacters[made.bucket];
    }
    entry.ending = endingNumber;

    // Into the ending's entries, kept in list order.
    Ending& ending = m_endings[static_cast<std::size_t>(endingNumber)];
    // Following the address of the link treats the head and the middle of the chain alike. With
    // slots 0 and 5 present, an entry for slot 3 goes between them, as happens when an earlier
    // snippet is updated.
    std::int32_t* link = &ending.entries;
    while (*link != kNone && m_entries[static_cast<std::size_t>(*link)].slot < entry.slot) {
        link = &m_entries[static_cast<std::size_t>(*link)].nextEnding;
    }
    entry.nextEnding = *link;
    *link = entryNumber;
    refreshEarliest(ending);
}

void AbbreviationIndex::detach(std::int32_t entryNumber)
{
    detachKey(entryNumber);
    Entry& own = m_entries[static_cast<std::size_t>(entryNumber)];
    for (std::int32_t spelling = std::exchange(own.nextVariant, kNone); spelling != kNone;) {
        // Read before the entry is wiped, which would lose the rest of the list. The snippet's own
        // entry is not freed here: update attaches it again and remove frees it.
        const std::int32_t next = m_entries[static_cast<std::size_t>(spelling)].nextVariant;
        detachKey(spelling);
        m_entries[static_cast<std::size_t>(spelling)] = Entry{};
        m_freeEntries.push_back(spelling);
        spelling = next;
    }
}

void AbbreviationIndex::detachKey(std::int32_t entryNumber)
{
    Entry& entry = m_entries[static_cast<std::size_t>(entryNumber)];
    if (entry.ending == kNone) {
        return;
    }
    const std::int32_t endingNumber = entry.ending;
    Ending& ending = m_endings[static_cast<std::size_t>(endingNumber)];
    std::int32_t* link = &ending.entries;
    // There is no test for the chain's end: an entry with an ending must be in that ending's
    // chain.
    while (*link != entryNumber) {
        link = &m_entries[static_cast<std::size_t>(*link)].nextEnding;
    }
    *link = entry.nextEnding;
    entry.ending = kNone;
    entry.nextEnding = kNone;
    refreshEarliest(ending);
    if (ending.entries != kNone) {
        return;
    }
    // The last entry is gone, so the ending goes too. It leaves the table while its key is intact,
    // since the hash is computed from that key.
    m_endingsByKey.erase(endingNumber, extendHash(kHashStart, ending.key),
                         [this](std::int32_t number) { return endingHash(number); });
    --m_lengths[static_cast<std::size_t>(ending.characters)];
    // Dropping trailing zeros keeps the last index equal to the longest length. If the lengths
    // were 3 and 7 and the only key of 7 goes, the size falls from 8 to 4.
    while (!m_lengths.empty() && m_lengths.back() == 0) {
        m_lengths.pop_back();
    }
    --m_lastCharacters[ending.bucket];
    // A long key's buffer goes with it.
    ending = Ending{};
    m_freeEndings.push_back(endingNumber);
}

void AbbreviationIndex::refreshEarliest(Ending& ending) const
{
    ending.earliestWithoutBoundary = kNone;
    // The chain is in slot order, so the first entry found that is not word-like is the earliest.
    // Must be rerun whenever the chain changes.
    for (std::int32_t e = ending.entries; e != kNone; e = m_entries[static_cast<std::size_t>(e)].nextEnding) {
        if (!m_entries[static_cast<std::size_t>(e)].wordLike) {
            ending.earliestWithoutBoundary = e;
            break;
        }
    }
}

std::int64_t AbbreviationIndex::longestAbbreviation() const
{
    return m_lengths.empty() ? 0 : static_cast<std::int64_t>(m_lengths.size() - 1);
}

std::size_t AbbreviationIndex::position(std::uint32_t slot) const
{
    std::int64_t before = 0;
    // Each step clears the lowest set bit. For slot 6 it adds the cell for slots 4 and 5, then the
    // one for slots 0 to 3, leaving out slot 6 itself.
    for (std::size_t i = slot; i > 0; i -= i & (~i + 1)) {
        before += m_liveSlots[i - 1];
    }
    return static_cast<std::size_t>(before);
}

void AbbreviationIndex::addSlot()
{
    // The new tree cell covers the slots (n - lowbit(n), n], itself live.
    const std::size_t n = m_liveSlots.size() + 1;
    const std::size_t lowest = n & (~n + 1);
    // For n = 4 this counts the live slots among the first three, and the cell becomes that plus
    // one; for odd n the range is empty and the cell is 1.
    const auto covered = static_cast<std::int64_t>(position(static_cast<std::uint32_t>(n - 1)) -
                                                   position(static_cast<std::uint32_t>(n - lowest)));
    m_liveSlots.push_back(static_cast<std::int32_t>(covered + 1));
}

void AbbreviationIndex::changeSlot(std::uint32_t slot, std::int32_t delta)
{
    // Visits the cells whose range includes the slot: in a tree of 8, slot 2 changes cells 3, 4
    // and 8.
    for (std::size_t i = slot + 1; i <= m_liveSlots.size(); i += i & (~i + 1)) {
        m_liveSlots[i - 1] += delta;
    }
}

} // namespace wf
