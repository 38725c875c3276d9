#pragma once

#include <string>

namespace wf {

// Why an import changed nothing, in words for the user.
struct ImportError {
    enum class Kind {
        // The file could not be opened or read.
        Unreadable,
        // It was read, but what it holds cannot be imported.
        Refused,
        // The user stopped it.
        Cancelled,
    };
    Kind kind = Kind::Refused;
    std::string description;
};

} // namespace wf
