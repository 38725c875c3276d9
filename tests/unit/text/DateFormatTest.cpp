/*
 * Checks formatting, shifting and pattern validation of dates against known civil times. Each test
 * starts in Berlin time through the fixture, whose local turns a civil time into a moment using
 * the zone set at that point. The zone belongs to the whole process, so the order of local,
 * useZone and formatDate decides the result.
 */
#include "text/DateFormat.h"

#include "support/TimeZoneTest.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace wf::text {
using wf::TimeZoneTest;
namespace {

using DateFormatTest = TimeZoneTest;

struct DateCase {
    int year, month, day, hour, minute;
    const char* pattern;
    const char* expected;
};

TEST_F(DateFormatTest, FormatsPatternsInEnglishWhateverTheLocale)
{
    // The 12-hour rows cover both ends of the clock: 0:30 reads as 12:30 AM and 12:00 as 12:00 PM.
    const DateCase cases[] = {
        {2024, 3, 5, 14, 7, "dd MMM yyyy", "05 Mar 2024"},
        {2024, 3, 5, 14, 7, "h:mm a", "2:07 PM"},
        {2024, 3, 5, 14, 7, "yyyy", "2024"},
        {2024, 3, 5, 0, 30, "h:mm a", "12:30 AM"},
        {2024, 12, 31, 12, 0, "h:mm a", "12:00 PM"},
        {2024, 12, 31, 23, 59, "dd MMM yyyy", "31 Dec 2024"},
        {2025, 1, 1, 0, 0, "dd MMM yyyy", "01 Jan 2025"},
        // Summer time in the zone: 09:05 local is 07:05 UTC.
        {2024, 7, 1, 9, 5, "h:mm a", "9:05 AM"},
        {2024, 9, 8, 1, 1, "MMM", "Sep"},
    };
    // LC_ALL outranks LANG and the other LC_ variables, so a formatter that followed the
    // environment would be asked for German month names here.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDate(local(c.year, c.month, c.day, c.hour, c.minute), c.pattern), c.expected);
    }
    // TearDown puts back only TZ, so without these calls the German settings would reach later
    // tests in the same process.
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

TEST_F(DateFormatTest, FollowsTheCurrentTimeZone)
{
    // The moment is fixed while Berlin is still the zone: 14:07 there is 13:07 UTC, hence 08:07 in
    // New York and 22:07 in Tokyo. The zone must be looked up again on each call, since a cached
    // one would keep printing Berlin time.
    const auto moment = local(2024, 3, 5, 14, 7);
    EXPECT_EQ(formatDate(moment, "h:mm a"), "2:07 PM");
    useZone("America/New_York");
    EXPECT_EQ(formatDate(moment, "h:mm a"), "8:07 AM");
    useZone("Asia/Tokyo");
    EXPECT_EQ(formatDate(moment, "dd MMM yyyy h:mm a"), "05 Mar 2024 10:07 PM");
}

struct ShiftCase {
    const char* name;
    int year, month, day, hour, minute;
    std::vector<DateShift> shifts;
    const char* expected;
};

TEST_F(DateFormatTest, ShiftsMoveTheCalendarOrTheClock)
{
    using Unit = DateShift::Unit;
    // Shifts run in list order, each on the result of the last: 31 January plus a month clamps to
    // 29 February, and a day more gives 1 March. Over the change to summer time, 12:00 is 11:00
    // UTC, and 24 hours later 11:00 UTC reads as 13:00.
    const ShiftCase cases[] = {
        {"MonthEndClampsInALeapYear", 2024, 1, 31, 10, 0, {{Unit::Month, 1}}, "2024-02-29 10:00"},
        {"MonthEndClamps", 2023, 1, 31, 10, 0, {{Unit::Month, 1}}, "2023-02-28 10:00"},
        {"BackAMonthClamps", 2024, 3, 31, 10, 0, {{Unit::Month, -1}}, "2024-02-29 10:00"},
        {"LeapDayNextYear", 2024, 2, 29, 10, 0, {{Unit::Year, 1}}, "2025-02-28 10:00"},
        {"WeeksCrossTheYear", 2024, 12, 28, 9, 0, {{Unit::Week, 1}}, "2025-01-04 09:00"},
        {"ShiftsApplyInTurn", 2024, 1, 31, 10, 0, {{Unit::Month, 1}, {Unit::Day, 1}}, "2024-03-01 10:00"},
        // Summer time begins on 31 March 2024 at 02:00 in Berlin: a day keeps the wall time,
        // hours and minutes count the clock.
        {"ADayOverTheChangeKeepsTheWallTime", 2024, 3, 30, 12, 0, {{Unit::Day, 1}}, "2024-03-31 12:00"},
        {"HoursOverTheChangeCountTheClock", 2024, 3, 30, 12, 0, {{Unit::Hour, 24}}, "2024-03-31 13:00"},
        {"MinutesOverTheChange", 2024, 3, 31, 1, 30, {{Unit::Minute, 60}}, "2024-03-31 03:30"},
        {"ADayBackOverTheEndOfSummerTime", 2024, 10, 28, 8, 0, {{Unit::Day, -1}}, "2024-10-27 08:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto moment = local(c.year, c.month, c.day, c.hour, c.minute);
        EXPECT_EQ(formatDate(shiftDate(moment, c.shifts), "yyyy-MM-dd HH:mm"), c.expected);
    }
}

TEST_F(DateFormatTest, TellsPatternsICUTakesFromOthers)
{
    // Text in single quotes is literal and a doubled quote stands for an apostrophe, so the
    // letters of "o'clock" are not read as fields.
    for (const char* pattern : {"yyyy-MM-dd", "EEEE d MMMM", "HH:mm", "'Week' w", "h 'o''clock'"}) {
        EXPECT_TRUE(isDatePattern(pattern)) << pattern;
    }
    // One unquoted letter that is no pattern field spoils the whole pattern, even after a valid
    // date.
    for (const char* pattern : {"nope", "t", "yyyy-MM-dd j"}) {
        EXPECT_FALSE(isDatePattern(pattern)) << pattern;
    }
}

} // namespace
} // namespace wf::text
