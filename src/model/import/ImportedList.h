#pragma once

#include "model/Snippet.h"
#include "model/import/SkippedEntry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace wf {

// What a file of snippets gave: the snippets to merge and the entries that could not be expressed.
struct ImportedList {
    // The program whose format the file is in, as the user knows it ("espanso", "Beeftext"...).
    std::string format;
    std::vector<Snippet> snippets;
    std::vector<SkippedEntry> skipped;
    // How many of the snippets ask for fields to be filled in.
    std::size_t withFields = 0;

    // Files with more entries are refused: no real collection comes near a million, and the cap
    // keeps what a hostile file can make an import hold within a few hundred megabytes.
    static constexpr std::size_t kMaxEntries = 1'000'000;
    static std::string tooManyEntries()
    {
        return "the file holds more than a million snippets, more than Wrenfold imports at once; "
               "split it into smaller files";
    }
};

} // namespace wf
