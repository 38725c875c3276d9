#pragma once

#include "platform/ExpansionSchedule.h"
#include "platform/MainQueue.h"

#include <functional>
#include <memory>

namespace wf {

class ExpansionRun;
struct ExpansionSteps;
// The fixed schedule: the run's steps, every wait its whole delay, as no fetch is ever seen and
// nothing is typed meanwhile.
class SimExpansionSchedule final : public ExpansionSchedule {
public:
    explicit SimExpansionSchedule(MainQueue& mainQueue);
    ~SimExpansionSchedule() override;

    void whenMayErase(double boundSeconds, std::function<void()> erase) override;
    TypedMeanwhile typedMeanwhile() override;
    bool callOff() override;
    void typingPosted() override;
    void whenMayPaste(double boundSeconds, std::function<void()> paste) override;
    void whenPasteFetched(double boundSeconds,
                          std::function<void(const TypedWhilePasting&)> moveCursor) override;
    void whenMayRestore(double delaySeconds, std::function<void()> restore) override;

private:
    void carryOut(const ExpansionSteps& steps);

    MainQueue& m_mainQueue;
    std::unique_ptr<ExpansionRun> m_expansion;
    std::function<void(const TypedWhilePasting&)> m_moveCursor;
};

} // namespace wf
