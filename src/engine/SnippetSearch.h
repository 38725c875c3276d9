#pragma once

#include "model/SnippetStore.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wf {

// Finds snippets by what the user remembers of them. Every word of the query must appear, case
// aside, in the abbreviation, label or content; snippets with every word in the abbreviation or
// label come first, then by use count, then in list order. The folded texts are kept between
// searches and only a changed snippet's are folded again.
class SnippetSearch {
public:
    explicit SnippetSearch(SnippetStore& store);
    SnippetSearch(const SnippetSearch&) = delete;
    SnippetSearch& operator=(const SnippetSearch&) = delete;

    // Positions in the store's list, best first, at most limit of them.
    std::vector<std::size_t> search(std::string_view query, std::size_t limit);
    // Folds the texts of up to count more snippets ahead of the next search, so that work can
    // be spread over idle moments; true once every text is in step with the list.
    bool warmUp(std::size_t count);

private:
    struct Entry {
        Uuid id;
        std::size_t sourceHash = 0;
        // Abbreviation and label folded, each followed by a NUL, then the content folded: one
        // byte search finds a word, and where it lies tells which member holds it.
        std::string folded;
        std::size_t contentAt = 0;
    };
    struct Match {
        std::size_t position;
        bool inAbbreviationOrLabel;
    };

    void sync();
    // The list changed while texts were being folded: the next warm-up starts over, keeping
    // what was folded so far.
    void restartBuild();
    static Entry entryFor(const Snippet& snippet, std::size_t sourceHash);
    static std::size_t sourceHashOf(const Snippet& snippet);
    static bool matches(const Entry& entry, const std::vector<std::string>& words,
                        bool& inAbbreviationOrLabel);

    SnippetStore& m_store;
    std::vector<Entry> m_entries;
    bool m_stale = true;
    // A fold of the whole list in progress, position by position.
    bool m_building = false;
    std::vector<Entry> m_built;
    std::unordered_map<Uuid, std::size_t, UuidHash> m_oldById;
    bool m_oldIndexed = false;
    // The last query's folded text and every match of it: a query that only adds to it searches
    // those matches alone.
    std::string m_lastQuery;
    std::vector<Match> m_lastMatches;
    bool m_lastValid = false;
    ChangeSignal::Subscription m_storeSubscription;
};

} // namespace wf
