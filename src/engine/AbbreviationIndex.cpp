#include "engine/AbbreviationIndex.h"

#include "text/CharacterClass.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <bit>
#include <cctype>

namespace wf {

namespace {

constexpr std::int32_t kAsciiIds = 128;
constexpr std::size_t kMinimumEdgeSlots = 64;

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

bool hasRoomFor(std::size_t edges, std::size_t slots)
{
    return edges * 4 <= slots * 3;
}

} // namespace

AbbreviationIndex::AbbreviationIndex(const std::vector<Snippet>& snippets)
{
    rebuild(snippets);
}

std::int32_t AbbreviationIndex::characterId(const std::string& key) const
{
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) < kAsciiIds) {
        return static_cast<unsigned char>(key[0]);
    }
    const auto found = m_characterIds.find(key);
    return found == m_characterIds.end() ? kNone : found->second;
}

std::int32_t AbbreviationIndex::addCharacter(const std::string& key)
{
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) < kAsciiIds) {
        return static_cast<unsigned char>(key[0]);
    }
    return m_characterIds.try_emplace(key, kAsciiIds + static_cast<std::int32_t>(m_characterIds.size()))
        .first->second;
}

std::size_t AbbreviationIndex::slotOf(std::int32_t node, std::int32_t character) const
{
    // Fibonacci hashing: the high bits of the product spread consecutive nodes apart.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(node) << 32) | static_cast<std::uint32_t>(character);
    const int bits = std::countr_zero(m_edges.size());
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

std::int32_t AbbreviationIndex::child(std::int32_t node, std::int32_t character) const
{
    if (m_edges.empty() || character == kNone) {
        return kNone;
    }
    const std::size_t mask = m_edges.size() - 1;
    for (std::size_t i = slotOf(node, character);; i = (i + 1) & mask) {
        const Edge& edge = m_edges[i];
        if (edge.to == kNone || (edge.node == static_cast<std::uint32_t>(node) &&
                                 edge.character == static_cast<std::uint32_t>(character))) {
            return edge.to;
        }
    }
}

std::int32_t AbbreviationIndex::addChild(std::int32_t node, std::int32_t character)
{
    if (!hasRoomFor(m_edgeCount + 1, m_edges.size())) {
        growEdges();
    }
    const std::size_t mask = m_edges.size() - 1;
    for (std::size_t i = slotOf(node, character);; i = (i + 1) & mask) {
        Edge& edge = m_edges[i];
        if (edge.to == kNone) {
            std::int32_t made = kNone;
            if (m_freeNodes.empty()) {
                made = static_cast<std::int32_t>(m_nodes.size());
                m_nodes.emplace_back();
            } else {
                made = m_freeNodes.back();
                m_freeNodes.pop_back();
            }
            m_nodes[static_cast<std::size_t>(made)] = Node{.parent = node, .character = character};
            edge = Edge{static_cast<std::uint32_t>(node), static_cast<std::uint32_t>(character), made};
            ++m_edgeCount;
            return made;
        }
        if (edge.node == static_cast<std::uint32_t>(node) &&
            edge.character == static_cast<std::uint32_t>(character)) {
            return edge.to;
        }
    }
}

void AbbreviationIndex::eraseEdge(std::int32_t node, std::int32_t character)
{
    const std::size_t mask = m_edges.size() - 1;
    std::size_t hole = slotOf(node, character);
    while (m_edges[hole].node != static_cast<std::uint32_t>(node) ||
           m_edges[hole].character != static_cast<std::uint32_t>(character) || m_edges[hole].to == kNone) {
        hole = (hole + 1) & mask;
    }
    // Backward-shift deletion: later edges of the same probe run move up, so no tombstones.
    for (std::size_t next = (hole + 1) & mask; m_edges[next].to != kNone; next = (next + 1) & mask) {
        const std::size_t home = slotOf(static_cast<std::int32_t>(m_edges[next].node),
                                        static_cast<std::int32_t>(m_edges[next].character));
        const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable) {
            m_edges[hole] = m_edges[next];
            hole = next;
        }
    }
    m_edges[hole] = Edge{};
    --m_edgeCount;
}

void AbbreviationIndex::growEdges()
{
    std::vector<Edge> old(std::max(kMinimumEdgeSlots, m_edges.size() * 2));
    old.swap(m_edges);
    const std::size_t mask = m_edges.size() - 1;
    for (const Edge& edge : old) {
        if (edge.to == kNone) {
            continue;
        }
        std::size_t i =
            slotOf(static_cast<std::int32_t>(edge.node), static_cast<std::int32_t>(edge.character));
        while (m_edges[i].to != kNone) {
            i = (i + 1) & mask;
        }
        m_edges[i] = edge;
    }
}

void AbbreviationIndex::clear()
{
    m_nodes.assign(1, Node{});
    m_freeNodes.clear();
    m_endings.clear();
    m_freeEndings.clear();
    m_characterIds.clear();
    m_edges.clear();
    m_edgeCount = 0;
    m_entries.clear();
    m_freeEntries.clear();
    m_byId.clear();
    m_liveSlots.clear();
    m_lengths.clear();
}

void AbbreviationIndex::rebuild(const std::vector<Snippet>& snippets)
{
    clear();
    m_entries.reserve(snippets.size());
    m_byId.reserve(snippets.size());
    // Every slot is live: the tree is summed up in one pass at the end, not per snippet.
    m_liveSlots.assign(snippets.size(), 1);
    for (std::size_t i = 0; i < snippets.size(); ++i) {
        const std::int32_t entry = newEntry(snippets[i], static_cast<std::uint32_t>(i));
        m_byId.emplace(snippets[i].id, entry);
        attach(entry, snippets[i]);
    }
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
    m_entries[static_cast<std::size_t>(entry)] = Entry{.id = snippet.id, .slot = slot};
    return entry;
}

void AbbreviationIndex::add(const Snippet& snippet)
{
    if (m_nodes.empty()) {
        clear();
    }
    const auto slot = static_cast<std::uint32_t>(m_liveSlots.size());
    addSlot();
    const std::int32_t entry = newEntry(snippet, slot);
    m_byId.emplace(snippet.id, entry);
    attach(entry, snippet);
}

void AbbreviationIndex::update(const Snippet& snippet)
{
    const auto found = m_byId.find(snippet.id);
    if (found == m_byId.end()) {
        return;
    }
    detach(found->second);
    attach(found->second, snippet);
}

void AbbreviationIndex::remove(const Uuid& id)
{
    const auto found = m_byId.find(id);
    if (found == m_byId.end()) {
        return;
    }
    const std::int32_t entry = found->second;
    detach(entry);
    changeSlot(m_entries[static_cast<std::size_t>(entry)].slot, -1);
    m_byId.erase(found);
    m_freeEntries.push_back(entry);
}

void AbbreviationIndex::attach(std::int32_t entryNumber, const Snippet& snippet)
{
    if (!snippet.enabled || snippet.abbreviation.empty()) {
        return;
    }
    const std::string& abbreviation = snippet.abbreviation;
    std::int32_t node = 0;
    ++m_nodes[0].uses;
    std::int32_t characters = 0;
    bool wordLike = false;
    if (std::all_of(abbreviation.begin(), abbreviation.end(), isPrintableAscii)) {
        // Each printable ASCII byte is a character of its own and its own canonical form.
        for (auto c = abbreviation.rbegin(); c != abbreviation.rend(); ++c) {
            node = addChild(node, static_cast<unsigned char>(*c));
            ++m_nodes[static_cast<std::size_t>(node)].uses;
        }
        characters = static_cast<std::int32_t>(abbreviation.size());
        wordLike = std::isalnum(static_cast<unsigned char>(abbreviation.front())) != 0;
    } else {
        m_characters.clear();
        m_segmenter.split(abbreviation, m_characters);
        for (auto c = m_characters.rbegin(); c != m_characters.rend(); ++c) {
            node = addChild(node, addCharacter(text::normalized(*c)));
            ++m_nodes[static_cast<std::size_t>(node)].uses;
        }
        characters = static_cast<std::int32_t>(m_characters.size());
        wordLike = text::isLetter(m_characters.front()) || text::isNumber(m_characters.front());
    }
    Entry& entry = m_entries[static_cast<std::size_t>(entryNumber)];
    entry.node = node;
    entry.characters = characters;
    entry.wordLike = wordLike;
    ++m_lengths[entry.characters];

    // Into the node's endings, kept in list order.
    Node& end = m_nodes[static_cast<std::size_t>(node)];
    if (end.ending == kNone) {
        if (m_freeEndings.empty()) {
            end.ending = static_cast<std::int32_t>(m_endings.size());
            m_endings.emplace_back();
        } else {
            end.ending = m_freeEndings.back();
            m_freeEndings.pop_back();
            m_endings[static_cast<std::size_t>(end.ending)] = Ending{};
        }
    }
    Ending& ending = m_endings[static_cast<std::size_t>(end.ending)];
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
    Entry& entry = m_entries[static_cast<std::size_t>(entryNumber)];
    if (entry.node == kNone) {
        return;
    }
    std::int32_t node = entry.node;
    Node& end = m_nodes[static_cast<std::size_t>(node)];
    Ending& ending = m_endings[static_cast<std::size_t>(end.ending)];
    std::int32_t* link = &ending.entries;
    while (*link != entryNumber) {
        link = &m_entries[static_cast<std::size_t>(*link)].nextEnding;
    }
    *link = entry.nextEnding;
    refreshEarliest(ending);
    if (ending.entries == kNone) {
        m_freeEndings.push_back(end.ending);
        end.ending = kNone;
    }

    const auto length = m_lengths.find(entry.characters);
    if (--length->second == 0) {
        m_lengths.erase(length);
    }
    entry.node = kNone;
    entry.nextEnding = kNone;

    while (node != 0) {
        Node& passed = m_nodes[static_cast<std::size_t>(node)];
        const std::int32_t parent = passed.parent;
        if (--passed.uses == 0) {
            eraseEdge(parent, passed.character);
            m_freeNodes.push_back(node);
        }
        node = parent;
    }
    --m_nodes[0].uses;
}

void AbbreviationIndex::refreshEarliest(Ending& ending) const
{
    ending.earliest = ending.entries;
    ending.earliestWithoutBoundary = kNone;
    for (std::int32_t e = ending.entries; e != kNone; e = m_entries[static_cast<std::size_t>(e)].nextEnding) {
        if (!m_entries[static_cast<std::size_t>(e)].wordLike) {
            ending.earliestWithoutBoundary = e;
            break;
        }
    }
}

std::int64_t AbbreviationIndex::longestAbbreviation() const
{
    return m_lengths.empty() ? 0 : m_lengths.rbegin()->first;
}

std::size_t AbbreviationIndex::position(std::uint32_t slot) const
{
    std::int64_t before = 0;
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
    const auto covered = static_cast<std::int64_t>(position(static_cast<std::uint32_t>(n - 1)) -
                                                   position(static_cast<std::uint32_t>(n - lowest)));
    m_liveSlots.push_back(static_cast<std::int32_t>(covered + 1));
}

void AbbreviationIndex::changeSlot(std::uint32_t slot, std::int32_t delta)
{
    for (std::size_t i = slot + 1; i <= m_liveSlots.size(); i += i & (~i + 1)) {
        m_liveSlots[i - 1] += delta;
    }
}

} // namespace wf
