#pragma once

#include "model/SnippetList.h"

#include <filesystem>
#include <optional>
#include <string>

namespace wf {

// What reading the snippets file came to, before the store takes it over.
struct LoadedSnippets {
    // A missing file is a first run: the samples are written at once.
    bool fileExisted = false;
    // None when there was no file or it could not be used.
    std::optional<SnippetList> snippets;
    // Why an existing file could not be used, in the words of the log.
    std::string problem;
    // The same in a few words: the system's error or the decoder's.
    std::string reason;
    // Taken before the read: our temporary files older than this are left over from an earlier run.
    std::filesystem::file_time_type startedAt;
};

} // namespace wf
