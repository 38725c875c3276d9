#pragma once

#include "engine/AbbreviationIndex.h"
#include "model/SnippetList.h"
#include "model/StoreChange.h"

namespace wf {

// Brings an index that covers a list's first snippets up to an edit of that list.
class IndexUpdate {
public:
    IndexUpdate() = delete;
    // False when the edit placed a snippet before the index's end: the index appends only, so it
    // must be built again. Resets are not edits: the caller builds again for them.
    static bool apply(AbbreviationIndex& index, const StoreChange& change, const SnippetList& snippets);
};

} // namespace wf
