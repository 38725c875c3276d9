#include "engine/IndexUpdate.h"

namespace wf {

bool IndexUpdate::apply(AbbreviationIndex& index, const StoreChange& change, const SnippetList& snippets)
{
    // What lies beyond the index's end is read when indexing reaches it.
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Removed) {
            index.remove(one.id);
        }
    }
    constexpr unsigned kMatchedMembers =
        SnippetChange::kAbbreviation | SnippetChange::kEnabled | SnippetChange::kMatchCase;
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Updated && (one.members & kMatchedMembers) != 0) {
            index.update(snippets[one.index]);
        }
    }
    for (const SnippetChange& one : change.snippets) {
        if (one.kind != SnippetChange::Kind::Added || one.index > index.size()) {
            continue;
        }
        if (one.index < index.size()) {
            return false;
        }
        index.add(snippets[one.index]);
    }
    return true;
}

} // namespace wf
