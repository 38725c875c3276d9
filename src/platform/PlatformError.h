#pragma once

#include <string>

namespace wf {

// A failure of a platform call, with a description the user can act on.
struct PlatformError {
    std::string description;
};

} // namespace wf
