#pragma once

#include <string>

namespace wf {

// An entry of a foreign file that was not imported, and why, in words for the user.
struct SkippedEntry {
    std::string name;
    std::string reason;
};

} // namespace wf
