#pragma once

#include "model/FileIdentity.h"
#include "model/Snippet.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace wf {

// A version of the snippets file that one of our saves replaced before this program had read it.
struct ReplacedVersion {
    FileIdentity identity;
    // What it held, decoded on the writer's thread; none when it could not be decoded.
    std::optional<std::vector<Snippet>> snippets;
    // Where it was kept, when it could not be decoded.
    std::optional<std::filesystem::path> keptAs;
};

} // namespace wf
