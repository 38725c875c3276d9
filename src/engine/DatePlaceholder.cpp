/*
 * Parses a date, time or year placeholder at a given place in a text and later renders it for a
 * given moment. readAt goes left to right through the name, the offsets, the pattern and the
 * closing brace, and gives up at the first part that does not fit. The object it returns holds all
 * that render needs, so the source text is not read again.
 */
#include "engine/DatePlaceholder.h"

#include "text/DateFormat.h"

#include <array>

namespace wf {

namespace {

// Five digits cap an amount at 99999, so the sum in readShift cannot overflow.
constexpr std::size_t kMaxShiftDigits = 5;

struct Kind {
    std::string_view name;
    std::string_view defaultPattern;
    bool takesOptions;
};

constexpr std::array kKinds{
    Kind{"date", "dd MMM yyyy", true},
    Kind{"time", "h:mm a", true},
    Kind{"year", "yyyy", false},
};

std::optional<text::DateShift::Unit> unitOf(char letter)
{
    // Case matters: 'm' is minutes and 'M' is months.
    switch (letter) {
    case 'm':
        return text::DateShift::Unit::Minute;
    case 'h':
        return text::DateShift::Unit::Hour;
    case 'd':
        return text::DateShift::Unit::Day;
    case 'w':
        return text::DateShift::Unit::Week;
    case 'M':
        return text::DateShift::Unit::Month;
    case 'y':
        return text::DateShift::Unit::Year;
    default:
        return std::nullopt;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One "+7d" or "-90m" at text[at]; at moves past it.
std::optional<text::DateShift> readShift(std::string_view text, std::size_t& at)
{
    const int sign = text[at] == '-' ? -1 : 1;
    std::size_t end = at + 1;
    std::int32_t amount = 0;
    while (end < text.size() && isDigit(text[end]) && end - at <= kMaxShiftDigits) {
        amount = amount * 10 + (text[end] - '0');
        ++end;
    }
    // Rejects a sign without digits, a text that ends before the unit, and a sixth digit, where
    // the loop above stopped.
    if (end == at + 1 || end >= text.size() || isDigit(text[end])) {
        return std::nullopt;
    }
    const auto unit = unitOf(text[end]);
    if (!unit) {
        return std::nullopt;
    }
    // Moved on success alone; a failed read leaves at where it was.
    at = end + 1;
    return text::DateShift{*unit, sign * amount};
}

} // namespace

DatePlaceholder::DatePlaceholder(std::string pattern, std::vector<text::DateShift> shifts, std::size_t length)
    : m_pattern(std::move(pattern)), m_shifts(std::move(shifts)), m_length(length)
{
}

std::optional<DatePlaceholder> DatePlaceholder::readAt(std::string_view text, std::size_t at)
{
    if (at >= text.size() || text[at] != '{') {
        return std::nullopt;
    }
    for (const Kind& kind : kKinds) {
        // This matches a prefix, so "{dates}" gets past here and is turned down at the closing
        // brace check.
        if (text.substr(at + 1, kind.name.size()) != kind.name) {
            continue;
        }
        std::size_t next = at + 1 + kind.name.size();
        std::vector<text::DateShift> shifts;
        while (kind.takesOptions && next < text.size() && (text[next] == '+' || text[next] == '-')) {
            const auto shift = readShift(text, next);
            // A ninth offset makes the whole placeholder invalid rather than being dropped.
            if (!shift || shifts.size() == kMaxShifts) {
                return std::nullopt;
            }
            shifts.push_back(*shift);
        }
        std::string pattern(kind.defaultPattern);
        if (kind.takesOptions && next < text.size() && text[next] == ':') {
            // Searching for either brace makes an opening one inside the pattern a failure. An
            // empty pattern, as in "{date:}", is refused as well.
            const std::size_t close = text.find_first_of("{}", next + 1);
            if (close == std::string_view::npos || text[close] != '}' || close == next + 1 ||
                close - next - 1 > kMaxPatternBytes) {
                return std::nullopt;
            }
            pattern.assign(text.substr(next + 1, close - next - 1));
            if (!text::isDatePattern(pattern)) {
                return std::nullopt;
            }
            next = close;
        }
        // Also where "{year+1y}" fails, since year takes no options and its '+' was left unread.
        if (next >= text.size() || text[next] != '}') {
            return std::nullopt;
        }
        // The length covers both braces: "{date+7d}" at 0 leaves next at 8 and gives 9.
        return DatePlaceholder(std::move(pattern), std::move(shifts), next + 1 - at);
    }
    return std::nullopt;
}

std::string DatePlaceholder::render(std::chrono::system_clock::time_point now) const
{
    return text::formatDate(m_shifts.empty() ? now : text::shiftDate(now, m_shifts), m_pattern);
}

} // namespace wf
