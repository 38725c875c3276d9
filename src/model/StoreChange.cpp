/*
 * Compares two versions of a snippet into a bit mask of what differs, and tells from such masks
 * whether a whole notice concerns use counts alone.
 */
#include "model/StoreChange.h"

#include <algorithm>

namespace wf {

unsigned SnippetChange::difference(const Snippet& before, const Snippet& after)
{
    unsigned members = 0;
    if (before.abbreviation != after.abbreviation) {
        members |= kAbbreviation;
    }
    if (before.label != after.label) {
        members |= kLabel;
    }
    if (before.content != after.content) {
        members |= kContent;
    }
    if (before.enabled != after.enabled) {
        members |= kEnabled;
    }
    if (before.useCount != after.useCount) {
        members |= kUseCount;
    }
    if (before.matchCase != after.matchCase) {
        members |= kMatchCase;
    }
    return members;
}

bool StoreChange::useCountOnly() const
{
    // An Edit with no entries passes too, as all_of is true for an empty list. The mask must equal
    // kUseCount exactly: 16 passes, 17 (abbreviation as well) does not.
    return kind == Kind::Edit &&
           std::all_of(snippets.begin(), snippets.end(), [](const SnippetChange& change) {
               return change.kind == SnippetChange::Kind::Updated &&
                      change.members == SnippetChange::kUseCount;
           });
}

} // namespace wf
