/*
 * Checks formatDate against fixed civil times and patterns. The fixture sets the zone to
 * Europe/Berlin before a test and restores TZ after it; local turns a civil time into a moment in
 * whatever zone is current, so the moment must be made before the zone is switched.
 */
#include "text/DateFormat.h"

#include "support/TimeZoneTest.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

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
    // German is offered through the environment, LC_ALL outranking LANG, to show that names such
    // as Sep and Dec stay English.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDate(local(c.year, c.month, c.day, c.hour, c.minute), c.pattern), c.expected);
    }
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

TEST_F(DateFormatTest, FollowsTheCurrentTimeZone)
{
    // Berlin is at UTC+1 on this day, so the moment is 13:07 UTC: 8:07 in New York at UTC-5 and
    // 22:07 in Tokyo at UTC+9.
    const auto moment = local(2024, 3, 5, 14, 7);
    EXPECT_EQ(formatDate(moment, "h:mm a"), "2:07 PM");
    useZone("America/New_York");
    EXPECT_EQ(formatDate(moment, "h:mm a"), "8:07 AM");
    useZone("Asia/Tokyo");
    EXPECT_EQ(formatDate(moment, "dd MMM yyyy h:mm a"), "05 Mar 2024 10:07 PM");
}

} // namespace
} // namespace wf::text
