#include "engine/AbbreviationIndex.h"

#include "text/CharacterClass.h"
#include "text/GraphemeSegmenter.h"
#include "text/Graphemes.h"

#include <cstring>

namespace wf {

AbbreviationIndex::AbbreviationIndex(const std::vector<Snippet>& snippets)
{
    rebuild(snippets);
}

std::string AbbreviationIndex::edgeKey(std::int32_t node, std::string_view key)
{
    std::string edge(sizeof node + key.size(), '\0');
    std::memcpy(edge.data(), &node, sizeof node);
    std::memcpy(edge.data() + sizeof node, key.data(), key.size());
    return edge;
}

std::int32_t AbbreviationIndex::child(std::int32_t node, std::string_view key) const
{
    const auto found = m_edges.find(edgeKey(node, key));
    return found == m_edges.end() ? kNone : found->second;
}

std::int32_t AbbreviationIndex::addChild(std::int32_t node, std::string_view key)
{
    const auto [edge, added] = m_edges.try_emplace(edgeKey(node, key), static_cast<std::int32_t>(m_nodes.size()));
    if (added) {
        m_nodes.emplace_back();
    }
    return edge->second;
}

void AbbreviationIndex::rebuild(const std::vector<Snippet>& snippets)
{
    m_nodes.assign(1, Node{});
    m_edges.clear();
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
            node = addChild(node, text::normalized(*c));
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
