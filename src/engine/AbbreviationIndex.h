#pragma once

#include "model/Snippet.h"

#include <vector>

namespace wf {

// The enabled, non-empty abbreviations of a snippet list, arranged so a match costs the same
// however long the list is.
class AbbreviationIndex {
public:
    AbbreviationIndex() = default;
    explicit AbbreviationIndex(const std::vector<Snippet>& snippets);

    void rebuild(const std::vector<Snippet>& snippets);

private:
    friend class MatchEngine;
    // The layout is the engine's to choose.
};

} // namespace wf
