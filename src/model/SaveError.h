#pragma once

#include <filesystem>
#include <string>

namespace wf {

// Why the snippets file could not be written: the system's reason and the path it failed on.
struct SaveError {
    std::filesystem::path path;
    // The system's own words for the failure (strerror), e.g. "No space left on device".
    std::string reason;
    int code = 0;

    // One sentence for the user: what failed, where, why, and that the change is kept.
    std::string description() const
    {
        return "Wrenfold could not save your snippets to " + path.string() + ": " + reason +
               ". Your changes are kept and saved as soon as that works again; free some space or "
               "make the folder writable.";
    }

    friend bool operator==(const SaveError&, const SaveError&) = default;
};

} // namespace wf
