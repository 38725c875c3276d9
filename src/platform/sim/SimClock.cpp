/*
 * Adds the queue's elapsed virtual nanoseconds to a fixed start, so repeated reads agree until the
 * queue advances.
 */
#include "platform/sim/SimClock.h"

namespace wf {

std::chrono::system_clock::time_point SimClock::now() const
{
    return m_start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::chrono::nanoseconds(m_queue.elapsedNanoseconds()));
}

} // namespace wf
