#pragma once

#include "platform/ExpansionSchedule.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wf {

// What the platform carries out next for a running expansion.
struct ExpansionSteps {
    // Give the keyboard back: the keys the user typed that were held from the application go to
    // it now, in order.
    std::optional<std::vector<std::uint32_t>> release;
    // Tell the next fetch of the pasted text too.
    bool watchFetch = false;
    // Start a timer of this length; its end comes back as timerPassed with the same token.
    struct Timer {
        double seconds = 0;
        std::uint64_t token = 0;
    };
    std::optional<Timer> timer;
    // The application has the pasted text: the caret may move, after the keys released above.
    std::optional<TypedWhilePasting> moveCaret;
};

} // namespace wf
