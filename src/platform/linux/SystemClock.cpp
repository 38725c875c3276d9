/*
 * Reads the standard library's system clock, which can jump when the machine's time is set.
 */
#include "platform/linux/SystemClock.h"

namespace wf {

std::chrono::system_clock::time_point SystemClock::now() const
{
    return std::chrono::system_clock::now();
}

} // namespace wf
