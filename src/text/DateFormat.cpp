/*
 * Formats a time point through ICU with a fixed locale and the host's time zone, and gives an
 * empty string when ICU reports an error.
 */
#include "text/DateFormat.h"

#include <memory>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace wf::text {

std::string formatDate(std::chrono::system_clock::time_point moment, std::string_view pattern)
{
    const icu::Locale locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    // Read the host zone afresh: ICU's own default is fixed at its first use.
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::detectHostTimeZone(), locale, status);
    const auto pattern16 = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<std::int32_t>(pattern.size())));
    // One status runs through both constructors, since ICU calls do nothing once it holds a
    // failure.
    icu::SimpleDateFormat formatter(pattern16, locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The formatter takes ownership here; on the early return the unique_ptr still frees the
    // calendar.
    formatter.adoptCalendar(calendar.release());
    // Flooring rounds times before 1970 downwards too: -0.5 ms becomes -1.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    icu::UnicodeString out;
    formatter.format(static_cast<UDate>(millis), out);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

} // namespace wf::text
