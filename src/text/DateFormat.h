#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace wf::text {

// Formats a moment with a UTS #35 pattern, locale "en_US_POSIX", Gregorian calendar, the
// system's current time zone.
std::string formatDate(std::chrono::system_clock::time_point moment, std::string_view pattern);

} // namespace wf::text
