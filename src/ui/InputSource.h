#pragma once

#include <string>

namespace wf {

// One entry of GNOME's input sources: ("xkb", "de"), ("ibus", "wrenfold-de").
struct InputSource {
    std::string type;
    std::string id;

    bool operator==(const InputSource&) const = default;
};

} // namespace wf
