#include "text/DateFormat.h"

#include <memory>
#include <optional>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace wf::text {

namespace {

const icu::Locale& englishLocale()
{
    static const icu::Locale locale("en_US_POSIX");
    return locale;
}

// Read the host zone afresh each time: ICU's own default is fixed at its first use.
std::unique_ptr<icu::GregorianCalendar> hostCalendar(UErrorCode& status)
{
    return std::make_unique<icu::GregorianCalendar>(icu::TimeZone::detectHostTimeZone(), englishLocale(),
                                                    status);
}

icu::UnicodeString utf16(std::string_view utf8)
{
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

UDate millisOf(std::chrono::system_clock::time_point moment)
{
    return static_cast<UDate>(
        std::chrono::floor<std::chrono::milliseconds>(moment.time_since_epoch()).count());
}

UCalendarDateFields fieldOf(DateShift::Unit unit)
{
    switch (unit) {
    case DateShift::Unit::Minute:
        return UCAL_MINUTE;
    case DateShift::Unit::Hour:
        return UCAL_HOUR_OF_DAY;
    case DateShift::Unit::Day:
        return UCAL_DATE;
    case DateShift::Unit::Week:
        return UCAL_WEEK_OF_YEAR;
    case DateShift::Unit::Month:
        return UCAL_MONTH;
    case DateShift::Unit::Year:
        return UCAL_YEAR;
    }
    return UCAL_DATE;
}

// Unknown pattern letters are refused only when formatting, so checking a pattern formats it.
std::optional<std::string> formatted(std::chrono::system_clock::time_point moment, std::string_view pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = hostCalendar(status);
    icu::SimpleDateFormat formatter(utf16(pattern), englishLocale(), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    formatter.adoptCalendar(calendar.release());
    icu::UnicodeString out;
    formatter.format(millisOf(moment), out, nullptr, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

} // namespace

std::string formatDate(std::chrono::system_clock::time_point moment, std::string_view pattern)
{
    return formatted(moment, pattern).value_or(std::string());
}

bool isDatePattern(std::string_view pattern)
{
    return formatted(std::chrono::system_clock::time_point(), pattern).has_value();
}

std::chrono::system_clock::time_point shiftDate(std::chrono::system_clock::time_point moment,
                                                std::span<const DateShift> shifts)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto calendar = hostCalendar(status);
    calendar->setTime(millisOf(moment), status);
    for (const DateShift& shift : shifts) {
        calendar->add(fieldOf(shift.unit), shift.amount, status);
    }
    const UDate shifted = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return moment;
    }
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(static_cast<std::int64_t>(shifted))));
}

} // namespace wf::text
