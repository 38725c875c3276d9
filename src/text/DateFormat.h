#pragma once

#include "text/DateShift.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace wf::text {

// Formats a moment with a UTS #35 pattern, locale "en_US_POSIX", Gregorian calendar, the
// system's current time zone.
std::string formatDate(std::chrono::system_clock::time_point moment, std::string_view pattern);

// Whether ICU takes the pattern (unquoted letters that are no date field are refused).
bool isDatePattern(std::string_view pattern);

// The moment moved by each shift in turn, in the system's current time zone.
std::chrono::system_clock::time_point shiftDate(std::chrono::system_clock::time_point moment,
                                                std::span<const DateShift> shifts);

} // namespace wf::text
