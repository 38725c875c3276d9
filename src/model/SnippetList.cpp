/*
 * Wraps each snippet in its own shared, immutable row as it enters the list, and reads through
 * those rows to copy or compare.
 */
#include "model/SnippetList.h"

#include <algorithm>
#include <utility>

namespace wf {

SnippetList::SnippetList(std::vector<Snippet> snippets)
{
    m_rows.reserve(snippets.size());
    for (Snippet& snippet : snippets) {
        m_rows.push_back(std::make_shared<const Snippet>(std::move(snippet)));
    }
}

std::vector<Snippet> SnippetList::toVector() const
{
    return {begin(), end()};
}

void SnippetList::replace(std::size_t index, Snippet snippet)
{
    // Holders of the old row keep the old snippet. The index must be in range; it is not checked.
    m_rows[index] = std::make_shared<const Snippet>(std::move(snippet));
}

void SnippetList::append(Snippet snippet)
{
    m_rows.push_back(std::make_shared<const Snippet>(std::move(snippet)));
}

void SnippetList::erase(std::size_t index)
{
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
}

bool operator==(const SnippetList& list, const std::vector<Snippet>& snippets)
{
    // Passing both ends makes lists of different lengths unequal.
    return std::equal(list.begin(), list.end(), snippets.begin(), snippets.end());
}

} // namespace wf
