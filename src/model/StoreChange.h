#pragma once

#include "model/Snippet.h"
#include "model/Uuid.h"

#include <cstddef>
#include <vector>

namespace wf {

// One snippet's part of a store change notice.
struct SnippetChange {
    enum class Kind { Added, Updated, Removed };
    // Bits of `members`.
    static constexpr unsigned kAbbreviation = 1U << 0U;
    static constexpr unsigned kLabel = 1U << 1U;
    static constexpr unsigned kContent = 1U << 2U;
    static constexpr unsigned kEnabled = 1U << 3U;
    static constexpr unsigned kUseCount = 1U << 4U;
    static constexpr unsigned kMatchCase = 1U << 5U;
    static constexpr unsigned kAllMembers =
        kAbbreviation | kLabel | kContent | kEnabled | kUseCount | kMatchCase;

    Kind kind = Kind::Updated;
    // The snippet's id (ids are unique in the store).
    Uuid id;
    // Its position in the list after the whole change (Added, Updated) or before it (Removed).
    std::size_t index = 0;
    // Updated: the members that differ from `previous`; Added and Removed: all.
    unsigned members = kAllMembers;
    // Updated and Removed: the snippet as it was before the change.
    Snippet previous;

    // The members that differ between two snippets.
    static unsigned difference(const Snippet& before, const Snippet& after);
};

// What one change notice of the store says.
struct StoreChange {
    enum class Kind {
        // One operation on single snippets: add, edit, count a use, delete.
        Edit,
        // Many snippets at once, one notice for a whole import.
        Batch,
        // The whole list was replaced: listeners start over from SnippetStore::snippets().
        Reset,
    };

    Kind kind = Kind::Reset;
    // Edit and Batch: every snippet touched, at most one entry per snippet, removals last.
    std::vector<SnippetChange> snippets;

    // Nothing but use counts changed, so an index of abbreviations can skip the notice.
    bool useCountOnly() const;
};

} // namespace wf
