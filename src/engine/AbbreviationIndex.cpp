#include "engine/AbbreviationIndex.h"

#include "text/CharacterClass.h"
#include "text/GraphemeSegmenter.h"
#include "text/Graphemes.h"

#include <bit>

namespace wf {

namespace {

constexpr std::int64_t kAsciiIds = 128;
constexpr std::size_t kMinimumEdgeSlots = 64;

std::uint64_t edgeKey(std::int32_t node, std::int64_t character)
{
    return (static_cast<std::uint64_t>(node) << 32) ^ static_cast<std::uint64_t>(character);
}

} // namespace

AbbreviationIndex::AbbreviationIndex(const std::vector<Snippet>& snippets)
{
    rebuild(snippets);
}

std::int64_t AbbreviationIndex::characterId(const std::string& key) const
{
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) < kAsciiIds) {
        return static_cast<unsigned char>(key[0]);
    }
    const auto found = m_characterIds.find(key);
    return found == m_characterIds.end() ? kNone : found->second;
}

std::int64_t AbbreviationIndex::addCharacter(const std::string& key)
{
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) < kAsciiIds) {
        return static_cast<unsigned char>(key[0]);
    }
    return m_characterIds.try_emplace(key, kAsciiIds + static_cast<std::int64_t>(m_characterIds.size()))
        .first->second;
}

std::size_t AbbreviationIndex::slot(std::uint64_t from) const
{
    // Fibonacci hashing: the high bits of the product spread consecutive nodes apart.
    const int bits = std::countr_zero(m_edges.size());
    return static_cast<std::size_t>((from * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

std::int32_t AbbreviationIndex::child(std::int32_t node, std::int64_t character) const
{
    if (m_edges.empty() || character == kNone) {
        return kNone;
    }
    const std::uint64_t from = edgeKey(node, character);
    const std::size_t mask = m_edges.size() - 1;
    for (std::size_t i = slot(from);; i = (i + 1) & mask) {
        const Edge& edge = m_edges[i];
        if (edge.to == kNone || edge.from == from) {
            return edge.to;
        }
    }
}

std::int32_t AbbreviationIndex::addChild(std::int32_t node, std::int64_t character)
{
    if ((m_edgeCount + 1) * 2 > m_edges.size()) {
        growEdges();
    }
    const std::uint64_t from = edgeKey(node, character);
    const std::size_t mask = m_edges.size() - 1;
    for (std::size_t i = slot(from);; i = (i + 1) & mask) {
        Edge& edge = m_edges[i];
        if (edge.to == kNone) {
            edge = Edge{from, static_cast<std::int32_t>(m_nodes.size())};
            ++m_edgeCount;
            m_nodes.emplace_back();
            return edge.to;
        }
        if (edge.from == from) {
            return edge.to;
        }
    }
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
        std::size_t i = slot(edge.from);
        while (m_edges[i].to != kNone) {
            i = (i + 1) & mask;
        }
        m_edges[i] = edge;
    }
}

void AbbreviationIndex::rebuild(const std::vector<Snippet>& snippets)
{
    m_nodes.assign(1, Node{});
    m_characterIds.clear();
    m_edges.clear();
    m_edgeCount = 0;
    m_snippets.clear();
    text::GraphemeSegmenter segmenter;
    std::vector<std::string> characters;
    for (const auto& snippet : snippets) {
        if (!snippet.enabled || snippet.abbreviation.empty()) {
            continue;
        }
        characters.clear();
        segmenter.split(snippet.abbreviation, characters);
        std::int32_t node = 0;
        for (auto c = characters.rbegin(); c != characters.rend(); ++c) {
            node = addChild(node, addCharacter(text::normalized(*c)));
        }
        auto& end = m_nodes[static_cast<std::size_t>(node)];
        const bool wordLike = text::isLetter(characters.front()) || text::isNumber(characters.front());
        if (end.earliest != kNone && (wordLike || end.earliestWithoutBoundary != kNone)) {
            continue;
        }
        const auto position = static_cast<std::int32_t>(m_snippets.size());
        m_snippets.push_back(snippet);
        if (end.earliest == kNone) {
            end.earliest = position;
        }
        if (!wordLike) {
            end.earliestWithoutBoundary = position;
        }
    }
}

} // namespace wf
