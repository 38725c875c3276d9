#pragma once

#include "model/Snippet.h"
#include "model/SnippetList.h"

#include <string>
#include <string_view>
#include <vector>

namespace wf {

// Joins two lists that grew apart from one they both were (the file as last read or written):
// by snippet id, each member from the side that changed it, use counts added up. Where both
// changed a member differently ours stays and theirs is kept as a disabled copy beside it; a
// snippet deleted on one side goes unless the other edited it. Our order, with their new
// snippets where they put them.
class SnippetMerge {
public:
    struct Result {
        // Rows of ours or theirs where the merge left a snippet as that side has it.
        SnippetList::Rows rows;
        // Abbreviations of the snippets both sides changed differently; each has a copy.
        std::vector<std::string> conflicts;
        // Abbreviations of snippets one side deleted and the other edited: they stay.
        std::vector<std::string> keptAfterDeletion;

        std::vector<Snippet> snippets() const;
    };

    // The copy of their version of a conflicting snippet carries this after its label.
    static constexpr std::string_view kOtherVersionSuffix = " (other version)";

    static Result merge(const SnippetList::Rows& base, const SnippetList::Rows& ours,
                        const SnippetList::Rows& theirs);
    static Result merge(const SnippetList::Rows& base, const SnippetList::Rows& ours,
                        const std::vector<Snippet>& theirs);
};

} // namespace wf
