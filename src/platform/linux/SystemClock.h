#pragma once

#include "platform/Clock.h"

namespace wf {

// The machine's wall clock.
class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override;
};

} // namespace wf
