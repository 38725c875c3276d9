#pragma once

#include "platform/ExpansionSchedule.h"
#include "platform/MainQueue.h"

namespace wf {

// The fixed schedule: every step waits its whole delay, and nothing is typed meanwhile.
class SimExpansionSchedule final : public ExpansionSchedule {
public:
    explicit SimExpansionSchedule(MainQueue& mainQueue) : m_mainQueue(mainQueue) {}

    void whenMayErase(double boundSeconds, std::function<void()> erase) override;
    TypedMeanwhile typedMeanwhile() override { return {}; }
    void whenMayPaste(double boundSeconds, std::function<void()> paste) override;
    void whenPasteFetched(double boundSeconds,
                          std::function<void(const TypedWhilePasting&)> moveCursor) override;
    void whenMayRestore(double delaySeconds, std::function<void()> restore) override;

private:
    MainQueue& m_mainQueue;
};

} // namespace wf
