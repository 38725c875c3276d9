#pragma once

#include "model/Snippet.h"
#include "model/import/SkippedEntry.h"

#include <string>
#include <vector>

namespace wf {

// What a file of snippets gave: the snippets to merge and the entries that could not be expressed.
struct ImportedList {
    // The program whose format the file is in, as the user knows it ("espanso", "Beeftext"...).
    std::string format;
    std::vector<Snippet> snippets;
    std::vector<SkippedEntry> skipped;
};

} // namespace wf
