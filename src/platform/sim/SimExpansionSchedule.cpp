/*
 * Turns each step of an expansion into a delayed block on the main queue, using the given bound as
 * the exact delay. The steps are not chained here: their order follows from the delays and from
 * when the caller asks. The work items are dropped, so a step cannot be cancelled through this
 * class.
 */
#include "platform/sim/SimExpansionSchedule.h"

#include <utility>

namespace wf {

void SimExpansionSchedule::whenMayErase(double boundSeconds, std::function<void()> erase)
{
    m_mainQueue.runAfter(boundSeconds, std::move(erase));
}

void SimExpansionSchedule::whenMayPaste(double boundSeconds, std::function<void()> paste)
{
    m_mainQueue.runAfter(boundSeconds, std::move(paste));
}

void SimExpansionSchedule::whenPasteFetched(double boundSeconds,
                                            std::function<void(const TypedWhilePasting&)> moveCursor)
{
    // The empty value reports that nothing was typed during the paste.
    m_mainQueue.runAfter(boundSeconds, [moveCursor = std::move(moveCursor)] { moveCursor({}); });
}

void SimExpansionSchedule::whenMayRestore(double delaySeconds, std::function<void()> restore)
{
    m_mainQueue.runAfter(delaySeconds, std::move(restore));
}

} // namespace wf
