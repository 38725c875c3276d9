#pragma once

#include <string>

namespace wf {

// Another snippets file the user added beside their own: where it is, and whether Wrenfold may
// write it.
struct LibraryChoice {
    std::string path;
    bool readOnly = false;

    friend bool operator==(const LibraryChoice&, const LibraryChoice&) = default;
};

} // namespace wf
