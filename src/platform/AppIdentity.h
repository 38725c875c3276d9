#pragma once

#include <string>

namespace wf {

// An application as the platform knows it: a stable id (on X11 the window's class) and the
// name people know it by.
struct AppIdentity {
    std::string id;
    std::string name;

    friend bool operator==(const AppIdentity&, const AppIdentity&) = default;
};

} // namespace wf
