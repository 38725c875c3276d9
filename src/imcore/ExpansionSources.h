#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace wf::im {

// Where a replacement's placeholders get their values, read at the moment it is made.
struct ExpansionSources {
    // The clipboard's text, or none where it cannot be read; must answer at once.
    std::function<std::optional<std::string>()> clipboardText;
    std::function<std::chrono::system_clock::time_point()> now;
};

} // namespace wf::im
