#pragma once

#include <cstdint>

namespace wf::text {

// One step of a date offset: minutes and hours move the clock, the larger units move the calendar
// (the wall time stays across a change of summer time, a month's end clamps).
struct DateShift {
    enum class Unit { Minute, Hour, Day, Week, Month, Year };

    Unit unit = Unit::Day;
    std::int32_t amount = 0;

    bool operator==(const DateShift&) const = default;
};

} // namespace wf::text
