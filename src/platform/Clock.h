#pragma once

#include <chrono>

namespace wf {

// The wall clock: the current date and time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

} // namespace wf
