/*
 * Searches snippets through one folded string each, kept in m_entries. A store change marks these
 * stale; warmUp() rebuilds them in steps into m_built, reuses old entries whose source hash still
 * agrees, and swaps the result in once the whole list is covered. search() finishes a pending
 * build when there are words to look for, then filters, ranks and returns positions in the store's
 * list. It also remembers its matches, so a query that extends the last one rechecks those alone.
 */
#include "engine/SnippetSearch.h"

#include "text/SearchFold.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace wf {

namespace {

std::vector<std::string> wordsOf(std::string_view folded)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < folded.size()) {
        const std::size_t space = folded.find_first_of(" \t\n\r", start);
        const std::size_t end = space == std::string_view::npos ? folded.size() : space;
        // Nothing lies between two adjacent separators, so no empty word comes out: "a", two
        // spaces, "b" gives two words.
        if (end > start) {
            words.emplace_back(folded.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

} // namespace

SnippetSearch::SnippetSearch(SnippetStore& store) : m_store(store)
{
    m_storeSubscription = m_store.snippetsChanged().subscribe([this] {
        restartBuild();
        m_stale = true;
        // The remembered matches are positions in the list as it was, so they cannot be narrowed
        // any more.
        m_lastValid = false;
    });
}

std::size_t SnippetSearch::sourceHashOf(const Snippet& snippet)
{
    // Covers exactly the three fields that entryFor() folds. A changed use count leaves the hash
    // alone, so the folded text is reused.
    const std::hash<std::string_view> hash;
    std::size_t h = hash(snippet.abbreviation);
    h = h * 1000003U ^ hash(snippet.label);
    return h * 1000003U ^ hash(snippet.content);
}

SnippetSearch::Entry SnippetSearch::entryFor(const Snippet& snippet, std::size_t sourceHash)
{
    Entry entry{.id = snippet.id, .sourceHash = sourceHash, .folded = {}, .contentAt = 0};
    // The NUL after each of the first two fields keeps a word from matching across a field border.
    // With abbreviation "ab" and label "cd", the content starts at contentAt = 6.
    entry.folded = text::searchFolded(snippet.abbreviation);
    entry.folded.push_back('\0');
    entry.folded += text::searchFolded(snippet.label);
    entry.folded.push_back('\0');
    entry.contentAt = entry.folded.size();
    entry.folded += text::searchFolded(snippet.content);
    return entry;
}

void SnippetSearch::sync()
{
    // A count above the list's size lets one call finish whatever is left.
    while (!warmUp(m_store.snippets().size() + 1)) {
    }
}

void SnippetSearch::restartBuild()
{
    if (!m_building) {
        return;
    }
    // Entries folded so far stay findable by id for the next build.
    m_entries.insert(m_entries.end(), std::make_move_iterator(m_built.begin()),
                     std::make_move_iterator(m_built.end()));
    m_built.clear();
    m_oldById.clear();
    m_oldIndexed = false;
    m_building = false;
}

bool SnippetSearch::warmUp(std::size_t count)
{
    if (!m_stale) {
        return true;
    }
    const SnippetList& snippets = m_store.snippets();
    if (!m_building) {
        m_built.clear();
        m_built.reserve(snippets.size());
        m_building = true;
    }
    // Resumes where the last call stopped: with 10 snippets and a count of 4, three calls cover
    // positions 0 to 3, 4 to 7 and 8 to 9, and the third returns true.
    const std::size_t end = std::min(snippets.size(), m_built.size() + count);
    for (std::size_t i = m_built.size(); i < end; ++i) {
        const Snippet& snippet = snippets[i];
        const std::size_t hash = sourceHashOf(snippet);
        Entry* old = nullptr;
        // An unchanged position is tried first, so edits in place and additions at the end mostly
        // avoid the id map.
        if (i < m_entries.size() && m_entries[i].id == snippet.id) {
            old = &m_entries[i];
        } else {
            // Only built when the list was reordered or shortened, to find the old entries by id.
            if (!m_oldIndexed) {
                for (std::size_t j = 0; j < m_entries.size(); ++j) {
                    m_oldById.emplace(m_entries[j].id, j);
                }
                m_oldIndexed = true;
            }
            if (const auto found = m_oldById.find(snippet.id); found != m_oldById.end()) {
                old = &m_entries[found->second];
            }
        }
        if (old != nullptr && old->sourceHash == hash && old->id == snippet.id) {
            m_built.push_back(std::move(*old));
            // A second snippet with the same id must not take the moved-from entry.
            old->id = Uuid();
        } else {
            m_built.push_back(entryFor(snippet, hash));
        }
    }
    if (m_built.size() < snippets.size()) {
        return false;
    }
    m_entries = std::move(m_built);
    m_built.clear();
    m_oldById.clear();
    m_oldIndexed = false;
    m_building = false;
    m_stale = false;
    m_lastValid = false;
    return true;
}

bool SnippetSearch::matches(const Entry& entry, const std::vector<std::string>& words,
                            bool& inAbbreviationOrLabel)
{
    // All words must occur, in any order. memmem gives the first occurrence, so a hit at or past
    // contentAt means the word is in neither the abbreviation nor the label, and one such word
    // clears the flag. The flag has a meaning for the caller just when the result is true.
    inAbbreviationOrLabel = true;
    for (const std::string& word : words) {
        const void* found = ::memmem(entry.folded.data(), entry.folded.size(), word.data(), word.size());
        if (found == nullptr) {
            return false;
        }
        if (static_cast<const char*>(found) - entry.folded.data() >=
            static_cast<std::ptrdiff_t>(entry.contentAt)) {
            inAbbreviationOrLabel = false;
        }
    }
    return true;
}

std::vector<std::size_t> SnippetSearch::search(std::string_view query, std::size_t limit)
{
    std::string folded = text::searchFolded(query);
    // NUL separates the fields of an entry, so one left in the query could let a word span two of
    // them.
    std::erase(folded, '\0');
    const std::vector<std::string> words = wordsOf(folded);
    // An empty query lists everything and needs no folded text: opening never waits for them.
    const bool everything = words.empty();
    if (m_stale && !everything) {
        sync();
    }

    std::vector<Match> found;
    bool inAbbreviationOrLabel = true;
    if (everything) {
        found.reserve(m_store.snippets().size());
        for (std::size_t i = 0; i < m_store.snippets().size(); ++i) {
            found.push_back({i, true});
        }
    } else if (m_lastValid && folded.starts_with(m_lastQuery)) {
        // Adding to a query only ever narrows it.
        for (const Match& match : m_lastMatches) {
            if (matches(m_entries[match.position], words, inAbbreviationOrLabel)) {
                found.push_back({match.position, inAbbreviationOrLabel});
            }
        }
    } else {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (matches(m_entries[i], words, inAbbreviationOrLabel)) {
                found.push_back({i, inAbbreviationOrLabel});
            }
        }
    }

    const SnippetList& snippets = m_store.snippets();
    const auto better = [&snippets](const Match& a, const Match& b) {
        if (a.inAbbreviationOrLabel != b.inAbbreviationOrLabel) {
            return a.inAbbreviationOrLabel;
        }
        const std::int64_t usesA = snippets[a.position].useCount;
        const std::int64_t usesB = snippets[b.position].useCount;
        if (usesA != usesB) {
            return usesA > usesB;
        }
        // The position settles the remaining ties, which partial_sort, not being stable, would
        // otherwise leave in no fixed order.
        return a.position < b.position;
    };
    // Ranks a copy: found keeps the matches beyond the limit too, since a longer query may drop
    // those ahead of them and bring them into view.
    std::vector<Match> ranked = found;
    const std::size_t shown = std::min(limit, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown), ranked.end(),
                      better);

    std::vector<std::size_t> positions;
    positions.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        positions.push_back(ranked[i].position);
    }
    m_lastQuery = std::move(folded);
    m_lastMatches = std::move(found);
    // Narrowing reads the folded texts, so it needs them in step with the list.
    m_lastValid = !m_stale;
    return positions;
}

} // namespace wf
