#pragma once

#include "platform/Clock.h"
#include "platform/sim/SimMainQueue.h"

#include <chrono>

namespace wf {

// A wall clock that moves only with the simulated main queue's virtual time.
class SimClock : public Clock {
public:
    SimClock(const SimMainQueue& queue, std::chrono::system_clock::time_point start)
        : m_queue(queue), m_start(start)
    {
    }

    std::chrono::system_clock::time_point now() const override;

private:
    const SimMainQueue& m_queue;
    std::chrono::system_clock::time_point m_start;
};

} // namespace wf
