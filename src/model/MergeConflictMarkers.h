#pragma once

#include <string_view>

namespace wf {

// The lines a merge that stopped on a conflict (git, or diff3) leaves in a text file.
class MergeConflictMarkers {
public:
    MergeConflictMarkers() = delete;

    // Whether the text holds a whole conflict: "<<<<<<< ", then "=======", then ">>>>>>> ", each
    // at the start of a line.
    static bool present(std::string_view text);
};

} // namespace wf
