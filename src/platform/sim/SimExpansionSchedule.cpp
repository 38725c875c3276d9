/*
 * Drives an ExpansionRun from main queue timers. The run decides and returns its decisions as
 * steps; carryOut() performs them by starting a timer or moving the caret, and a timer that fires
 * asks the run for further steps. Erase, paste and restore bypass the steps and just wait their
 * full delay on the queue.
 */
#include "platform/sim/SimExpansionSchedule.h"

#include "engine/ExpansionRun.h"

#include <utility>

namespace wf {

SimExpansionSchedule::SimExpansionSchedule(MainQueue& mainQueue)
    : m_mainQueue(mainQueue), m_expansion(std::make_unique<ExpansionRun>())
{
}

SimExpansionSchedule::~SimExpansionSchedule() = default;

void SimExpansionSchedule::whenMayErase(double boundSeconds, std::function<void()> erase)
{
    m_expansion->start();
    m_mainQueue.runAfter(boundSeconds, std::move(erase));
}

TypedMeanwhile SimExpansionSchedule::typedMeanwhile()
{
    ExpansionSteps steps;
    const TypedMeanwhile typed = m_expansion->lookBeforeErase(steps);
    carryOut(steps);
    return typed;
}

bool SimExpansionSchedule::callOff()
{
    ExpansionSteps steps;
    const bool nothingTyped = m_expansion->callOff(steps);
    carryOut(steps);
    return nothingTyped;
}

void SimExpansionSchedule::typingPosted()
{
    carryOut(m_expansion->typingPosted());
    m_expansion->lateHeld();
}

void SimExpansionSchedule::whenMayPaste(double boundSeconds, std::function<void()> paste)
{
    m_mainQueue.runAfter(boundSeconds, std::move(paste));
}

void SimExpansionSchedule::whenPasteFetched(double boundSeconds,
                                            std::function<void(const TypedWhilePasting&)> moveCursor)
{
    // Stored before the run is told of the paste, since the steps it returns may already ask for
    // the caret move.
    m_moveCursor = std::move(moveCursor);
    carryOut(m_expansion->pastePosted(boundSeconds, false));
}

void SimExpansionSchedule::carryOut(const ExpansionSteps& steps)
{
    if (steps.timer) {
        // The token goes back to the run, which thereby learns which of its timers passed.
        m_mainQueue.runAfter(steps.timer->seconds, [this, token = steps.timer->token] {
            carryOut(m_expansion->timerPassed(token));
        });
    }
    if (steps.moveCaret) {
        m_expansion->lateHeld();
        // Emptied before the call, so the block runs at most once and may itself set up the next
        // paste.
        if (const auto moveCursor = std::exchange(m_moveCursor, nullptr)) {
            moveCursor(*steps.moveCaret);
        }
    }
}

void SimExpansionSchedule::whenMayRestore(double delaySeconds, std::function<void()> restore)
{
    m_mainQueue.runAfter(delaySeconds, std::move(restore));
}

} // namespace wf
