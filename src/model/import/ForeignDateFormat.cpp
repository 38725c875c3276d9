/*
 * Turns strftime and Qt date formats into snippet text with {date}, {time} and {year}
 * placeholders. Two routes lead there: a short one that knows a few whole pieces and gives up on
 * other format letters, and a full one that reads the format into fields and literal text, then
 * writes ICU patterns. The template functions try the short route first when nothing moves the
 * date, and fall back to the full one; the other two use the short route alone. On the full route
 * a format that cannot be carried over gives no value, and `reason` then says why.
 */
#include "model/import/ForeignDateFormat.h"

#include "model/SnippetCodec.h"
#include "model/import/ImportedContent.h"
#include "text/DateFormat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace wf {

namespace {

using Piece = std::pair<std::string_view, std::string_view>;

// Longest first, so "%d %b %Y" is taken whole before "%Y" alone.
constexpr std::array<Piece, 3> kStrftimePieces{{
    {"%d %b %Y", "{date}"},
    {"%-I:%M %p", "{time}"},
    {"%Y", "{year}"},
}};

// The first match wins, so "h:mm AP" must stand before "h:mm A", which is its beginning. In the
// other order the shorter piece would match, leave the "P" behind, and the whole format would be
// turned down.
constexpr std::array<Piece, 4> kQtPieces{{
    {"dd MMM yyyy", "{date}"},
    {"h:mm AP", "{time}"},
    {"h:mm A", "{time}"},
    {"yyyy", "{year}"},
}};

// What {date} and {time} give without a pattern.
constexpr std::string_view kDatePattern = "dd MMM yyyy";
constexpr std::string_view kTimePattern = "h:mm a";

// Applies to each step of a shift on its own, not to their sum. It also keeps the amount well
// inside 32 bits for the cast in shiftsOf.
constexpr std::int32_t kMaxShiftAmount = 99999;
constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kMinutesPerHour = 60;
constexpr std::int64_t kMinutesPerDay = 24 * kMinutesPerHour;
constexpr std::int64_t kDaysPerWeek = 7;

// `name` is what follows the percent sign, with its "-" if it has one. `timeOfDay` decides two
// things later: the units an offset is split into, and whether the placeholder is called "time" or
// "date".
struct Directive {
    std::string_view name;
    std::string_view pattern;
    bool timeOfDay;
};

// strftime directives (with glibc's "-" for no padding) that ICU writes the same in English.
// The locale's own forms (%c, %x, %X), space padding (%e, %k, %l), week numbers, weekday
// numbers and zone names differ, so they have no entry.
constexpr std::array<Directive, 28> kStrftimeDirectives{{
    {"a", "EEE", false},  {"A", "EEEE", false},    {"b", "MMM", false},      {"h", "MMM", false},
    {"B", "MMMM", false}, {"d", "dd", false},      {"-d", "d", false},       {"-e", "d", false},
    {"m", "MM", false},   {"-m", "M", false},      {"y", "yy", false},       {"Y", "yyyy", false},
    {"j", "DDD", false},  {"-j", "D", false},      {"D", "MM/dd/yy", false}, {"F", "yyyy-MM-dd", false},
    {"H", "HH", true},    {"-H", "H", true},       {"I", "hh", true},        {"-I", "h", true},
    {"M", "mm", true},    {"-M", "m", true},       {"S", "ss", true},        {"-S", "s", true},
    {"p", "a", true},     {"T", "HH:mm:ss", true}, {"R", "HH:mm", true},     {"z", "xx", true},
}};

// A format read into literal text and fields of an ICU pattern.
struct Item {
    // For a field, `text` is a piece of ICU pattern; otherwise it is the literal text itself, not
    // yet quoted. `timeOfDay` has a meaning for fields only.
    bool field = false;
    std::string text;
    bool timeOfDay = false;
};

// Does not depend on the locale, and bytes of multi-byte UTF-8 characters are not letters here, so
// they pass through as literal text.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns the matched pattern so that the caller can step over it, and sets `placeholder` only on
// a match. `i` may not lie beyond the end of `format`; a tail shorter than a pattern simply does
// not match.
template <std::size_t N>
std::optional<std::string_view> pieceAt(std::string_view format, std::size_t i,
                                        const std::array<Piece, N>& pieces, std::string_view& placeholder)
{
    for (const auto& [pattern, replacement] : pieces) {
        if (format.substr(i, pattern.size()) == pattern) {
            placeholder = replacement;
            return pattern;
        }
    }
    return std::nullopt;
}

// Joins neighbouring literal text into one item. placeholderOf relies on this: two quoted runs
// side by side, 'a' and 'b', would make 'a''b' in the pattern, where the doubled quote reads as a
// quote character.
void addLiteral(std::vector<Item>& items, std::string_view text)
{
    if (items.empty() || items.back().field) {
        items.push_back({false, {}, false});
    }
    items.back().text.append(text);
}

std::string unsupportedIn(std::string_view format, std::string_view part)
{
    // Appended, not added: GCC 12 at -O3 takes a chain of + here for an overlapping copy.
    std::string reason = "has the date format ";
    reason.append(SnippetCodec::quoted(format)).append(", whose ").append(SnippetCodec::quoted(part));
    return reason.append(" Wrenfold cannot write");
}

// Reads "%H:%M" as the field HH, the literal ":" and the field mm. The first directive without an
// entry in the table ends the reading, so a format is never carried over in part.
std::optional<std::vector<Item>> strftimeItems(std::string_view format, std::string& reason)
{
    std::vector<Item> items;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            addLiteral(items, format.substr(i, 1));
            ++i;
            continue;
        }
        // The "-" belongs to the name only if a character follows it. A format that ends in "%-"
        // or "%" gives the name "-" or an empty one, neither of which is in the table, so both are
        // refused.
        const std::size_t length = i + 2 < format.size() && format[i + 1] == '-' ? 2 : 1;
        const std::string_view name = format.substr(i + 1, length);
        i += 1 + name.size();
        if (name == "%" || name == "n" || name == "t") {
            addLiteral(items, name == "%" ? "%" : name == "n" ? "\n" : "\t");
            continue;
        }
        const auto known = std::find_if(kStrftimeDirectives.begin(), kStrftimeDirectives.end(),
                                        [&](const Directive& directive) { return directive.name == name; });
        if (known == kStrftimeDirectives.end()) {
            reason = unsupportedIn(format, std::string("%").append(name));
            return std::nullopt;
        }
        items.push_back({true, std::string(known->pattern), known->timeOfDay});
    }
    return items;
}

// Whether the pattern writes a morning or afternoon mark, which makes Qt's "h" count to 12.
bool hasQtDayHalf(std::string_view pattern)
{
    // A doubled quote flips this twice and so changes nothing. Letters in quoted text do not
    // count: the "a" in "h 'at' mm" leaves the hours counting to 24.
    bool quoted = false;
    for (const char c : pattern) {
        if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted && (c == 'A' || c == 'a')) {
            return true;
        }
    }
    return false;
}

std::optional<std::vector<Item>> qtItems(std::string_view pattern, std::string& reason)
{
    // Must be known before the first field is read, as the mark may come after the hours it
    // affects.
    const bool twelveHours = hasQtDayHalf(pattern);
    std::vector<Item> items;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            // Quoted literal text; two quotes are one quote, inside or outside.
            std::string literal;
            std::size_t at = i + 1;
            bool closed = false;
            while (at < pattern.size()) {
                if (pattern[at] != '\'') {
                    literal += pattern[at++];
                } else if (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
                    literal += '\'';
                    at += 2;
                } else {
                    closed = true;
                    break;
                }
            }
            // Two quotes with nothing between them leave `at` where it started, and stand for one
            // quote character rather than for empty text.
            if (at == i + 1 && closed) {
                literal.assign(1, '\'');
            } else if (!closed) {
                reason = unsupportedIn(pattern, "'").append(" (the quote is never closed)");
                return std::nullopt;
            }
            addLiteral(items, literal);
            i = at + 1;
            continue;
        }
        if (!isAsciiLetter(c)) {
            addLiteral(items, pattern.substr(i, 1));
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        // The mark is made of two different letters, so the count of equal letters above stops at
        // one and has to be widened.
        if ((c == 'A' || c == 'a') && run == 1 && i + 1 < pattern.size() &&
            (pattern[i + 1] == 'P' || pattern[i + 1] == 'p')) {
            run = 2;
        }
        const std::string_view letters = pattern.substr(i, run);
        std::string field;
        bool timeOfDay = true;
        if ((c == 'd' || c == 'M') && run <= 4) {
            // Indexed by the length of the run. Qt's "ddd" and "dddd" are weekday names, which ICU
            // writes with E; the month letters are the same in both.
            static constexpr std::array<std::string_view, 4> kDays{"d", "dd", "EEE", "EEEE"};
            static constexpr std::array<std::string_view, 4> kMonths{"M", "MM", "MMM", "MMMM"};
            field = (c == 'd' ? kDays : kMonths)[run - 1];
            timeOfDay = false;
        } else if (letters == "yy" || letters == "yyyy") {
            field = letters;
            timeOfDay = false;
        } else if ((c == 'h' || c == 'H' || c == 'm' || c == 's') && run <= 2) {
            // Without a morning or afternoon mark Qt's "h" counts to 24, which is ICU's "H":
            // "h:mm" becomes "H:mm", while "h:mm AP" becomes "h:mm a".
            field.assign(run, c == 'h' && !twelveHours ? 'H' : c);
        } else if (letters == "zzz") {
            field = "SSS";
        } else if (letters == "AP" || letters == "A") {
            field = "a";
        }
        // An empty field means that no case above took the letters. This covers runs that are too
        // long, such as "ddddd", as well as lowercase "ap" and "a".
        if (field.empty()) {
            reason = unsupportedIn(pattern, letters);
            return std::nullopt;
        }
        items.push_back({true, std::move(field), timeOfDay});
        i += run;
    }
    return items;
}

// Literal text inside an ICU pattern: letters and quotes go in quotes.
std::string quotedLiteral(std::string_view text)
{
    if (std::none_of(text.begin(), text.end(), [](char c) { return isAsciiLetter(c) || c == '\''; })) {
        return std::string(text);
    }
    // A pair of quotes already stands for one quote in an ICU pattern, so a lone quote needs no
    // quoted run around it.
    if (text == "'") {
        return "''";
    }
    // Quotes the whole text at once and doubles the quotes inside it: " o'clock" becomes "'
    // o''clock'".
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

// Every step carries its own sign, so one week and three days back is "-1w-3d". No steps give an
// empty text, which leaves the placeholder unshifted.
std::string shiftText(std::span<const text::DateShift> shifts)
{
    std::string out;
    for (const text::DateShift& shift : shifts) {
        // Indexed by the value of the unit, so the order must follow that of
        // text::DateShift::Unit. Case matters: "m" is minutes and "M" is months.
        static constexpr std::array<char, 6> kUnits{'m', 'h', 'd', 'w', 'M', 'y'};
        out += shift.amount < 0 ? '-' : '+';
        out += std::to_string(std::abs(shift.amount));
        out += kUnits[static_cast<std::size_t>(shift.unit)];
    }
    return out;
}

// One placeholder for the fields and the literal text between them.
std::optional<std::string> placeholderOf(std::span<const Item> items, std::string_view shift,
                                         std::string_view format, std::string& reason)
{
    std::string pattern;
    bool onlyTimeOfDay = true;
    for (const Item& item : items) {
        pattern += item.field ? item.text : quotedLiteral(item.text);
        // Literal text has no say here. A single date field among the clock fields is enough to
        // make this a "date" placeholder.
        onlyTimeOfDay = onlyTimeOfDay && (!item.field || item.timeOfDay);
    }
    const std::string kind = onlyTimeOfDay ? "time" : "date";
    // The default pattern is left out. "%d %b %Y" moved by one day gives "dd MMM yyyy" here and so
    // becomes "{date+1d}".
    if (pattern == (onlyTimeOfDay ? kTimePattern : kDatePattern)) {
        return "{" + kind + std::string(shift) + "}";
    }
    // Measures the finished ICU pattern in bytes, with its quotes, not the format it came from.
    if (pattern.size() > ForeignDateFormat::kMaxPatternBytes) {
        reason = "has the date format " + SnippetCodec::quoted(format) + ", longer than the " +
                 std::to_string(ForeignDateFormat::kMaxPatternBytes) + " characters a Wrenfold date holds";
        return std::nullopt;
    }
    if (!text::isDatePattern(pattern)) {
        reason = "has the date format " + SnippetCodec::quoted(format) + ", which Wrenfold cannot write";
        return std::nullopt;
    }
    return "{" + kind + std::string(shift) + ":" + pattern + "}";
}

// Literal text before the first field and after the last stays outside the placeholder, and so
// does every brace, which a placeholder's pattern cannot hold.
std::optional<ImportedContent> templateOf(std::vector<Item> items, std::span<const text::DateShift> shifts,
                                          std::string_view format, std::string& reason)
{
    // The items again, but with each brace as an item of its own. "%d{%m}" becomes dd, "{", MM and
    // "}", and in the end "{date:dd}", the text "{", "{date:MM}" and the text "}".
    std::vector<Item> split;
    for (Item& item : items) {
        if (item.field) {
            split.push_back(std::move(item));
            continue;
        }
        for (std::size_t from = 0; from < item.text.size();) {
            const std::size_t brace = item.text.find_first_of("{}", from);
            // When no brace is left, `brace` is npos and the substring runs to the end of the
            // text.
            if (brace != from) {
                split.push_back({false, item.text.substr(from, brace - from), false});
            }
            if (brace == std::string::npos) {
                break;
            }
            split.push_back({false, item.text.substr(brace, 1), false});
            from = brace + 1;
        }
    }
    const std::string shift = shiftText(shifts);
    const auto isBrace = [](const Item& item) {
        return !item.field && (item.text == "{" || item.text == "}");
    };
    ImportedContent content;
    for (std::size_t i = 0; i < split.size();) {
        if (!split[i].field) {
            content.addText(split[i].text);
            ++i;
            continue;
        }
        // The fields up to the next brace, with the literal text between them.
        std::size_t lastField = i;
        for (std::size_t at = i; at < split.size() && !isBrace(split[at]); ++at) {
            if (split[at].field) {
                lastField = at;
            }
        }
        // Every placeholder gets the full shift, so all parts of a divided format show the same
        // moved date.
        const auto placeholder =
            placeholderOf(std::span(split).subspan(i, lastField + 1 - i), shift, format, reason);
        if (!placeholder) {
            return std::nullopt;
        }
        content.addPlaceholder(*placeholder);
        i = lastField + 1;
    }
    return content;
}

// One clock field is enough here, whereas placeholderOf calls a placeholder "time" only if all its
// fields are. A format with both is a "date" whose offset is split into hours and minutes.
bool hasTimeOfDay(const std::vector<Item>& items)
{
    return std::any_of(items.begin(), items.end(),
                       [](const Item& item) { return item.field && item.timeOfDay; });
}

// The offset as steps of at most five digits: whole days and weeks for a format that shows only
// the date (calendar days, as a reader of it means them), hours and minutes otherwise.
std::optional<std::vector<text::DateShift>> shiftsOf(std::int64_t seconds, bool timeOfDay,
                                                     std::string& reason)
{
    if (seconds % kSecondsPerMinute != 0) {
        reason = "has a date variable moved by " + std::to_string(seconds) +
                 " seconds, which is not a whole number of minutes";
        return std::nullopt;
    }
    // Divides before taking the absolute value, so that even the lowest 64-bit number has one. The
    // sign is put back on each step below.
    const std::int64_t minutes = std::abs(seconds / kSecondsPerMinute);
    const std::int32_t sign = seconds < 0 ? -1 : 1;
    std::vector<std::pair<text::DateShift::Unit, std::int64_t>> steps;
    // Ten days are 14400 minutes and give one week and three days for a date alone. An offset of
    // 5400 seconds is not a whole day, so it becomes one hour and 30 minutes even there.
    if (!timeOfDay && minutes % kMinutesPerDay == 0) {
        const std::int64_t days = minutes / kMinutesPerDay;
        steps = {{text::DateShift::Unit::Week, days / kDaysPerWeek},
                 {text::DateShift::Unit::Day, days % kDaysPerWeek}};
    } else {
        steps = {{text::DateShift::Unit::Hour, minutes / kMinutesPerHour},
                 {text::DateShift::Unit::Minute, minutes % kMinutesPerHour}};
    }
    std::vector<text::DateShift> shifts;
    for (const auto& [unit, amount] : steps) {
        // Checked before the cast below narrows the amount to 32 bits.
        if (amount > kMaxShiftAmount) {
            reason = "has a date variable moved by " + std::to_string(seconds) +
                     " seconds, more than Wrenfold moves a date";
            return std::nullopt;
        }
        // Steps of zero are dropped, so an offset of zero gives an empty list, not a failure.
        if (amount != 0) {
            shifts.push_back({unit, sign * static_cast<std::int32_t>(amount)});
        }
    }
    return shifts;
}

// Knows only the whole pieces and "%%". "%Y-%m-%d" begins with a piece but is given up at "%m", so
// that the caller can read all of it the full way. Text without a piece gives nothing either.
std::optional<ImportedContent> strftimePieces(std::string_view format)
{
    ImportedContent text;
    std::string literal;
    bool anyPiece = false;
    for (std::size_t i = 0; i < format.size();) {
        std::string_view placeholder;
        if (const auto piece = pieceAt(format, i, kStrftimePieces, placeholder)) {
            // Writes out the literal text gathered so far and empties it, which keeps text and
            // placeholders in the order of the format.
            text.addText(std::exchange(literal, {}));
            text.addPlaceholder(placeholder);
            i += piece->size();
            anyPiece = true;
        } else if (format.substr(i, 2) == "%%") {
            literal += '%';
            i += 2;
        } else if (format[i] == '%') {
            return std::nullopt;
        } else {
            literal += format[i++];
        }
    }
    if (!anyPiece) {
        return std::nullopt;
    }
    text.addText(literal);
    return text;
}

// The counterpart of strftimePieces for Qt patterns: one unquoted letter outside a piece, such as
// the first "M" of "MMMM yyyy", gives up the whole pattern.
std::optional<ImportedContent> qtPieces(std::string_view pattern)
{
    ImportedContent text;
    std::string literal;
    bool anyPiece = false;
    for (std::size_t i = 0; i < pattern.size();) {
        std::string_view placeholder;
        const auto piece = pieceAt(pattern, i, kQtPieces, placeholder);
        // A piece counts only where no pattern letter runs on into it ("yyyyy" is not a year).
        const std::size_t end = piece ? i + piece->size() : i;
        if (piece && (end == pattern.size() || !isAsciiLetter(pattern[end]))) {
            text.addText(std::exchange(literal, {}));
            text.addPlaceholder(placeholder);
            i = end;
            anyPiece = true;
        } else if (pattern[i] == '\'') {
            // Quoted literal text; two quotes are one quote.
            const std::size_t close = pattern.find('\'', i + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            literal += close == i + 1 ? std::string_view("'") : pattern.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (isAsciiLetter(pattern[i])) {
            return std::nullopt;
        } else {
            literal += pattern[i++];
        }
    }
    if (!anyPiece) {
        return std::nullopt;
    }
    text.addText(literal);
    return text;
}

} // namespace

// Gives nothing for a format the short route does not know, and no reason for it.
std::optional<std::string> ForeignDateFormat::fromStrftime(std::string_view format)
{
    auto pieces = strftimePieces(format);
    return pieces ? std::optional(pieces->take()) : std::nullopt;
}

std::optional<std::string> ForeignDateFormat::fromQtPattern(std::string_view pattern)
{
    auto pieces = qtPieces(pattern);
    return pieces ? std::optional(pieces->take()) : std::nullopt;
}

std::optional<ImportedContent> ForeignDateFormat::templateOfStrftime(std::string_view format,
                                                                     std::int64_t offsetSeconds,
                                                                     std::string& reason)
{
    // The short route writes no shift, so it is open only to an unmoved date. It comes first
    // because its result is plainer: "%Y" becomes "{year}" here but "{date:yyyy}" below.
    if (offsetSeconds == 0) {
        if (auto pieces = strftimePieces(format)) {
            return pieces;
        }
    }
    auto items = strftimeItems(format, reason);
    if (!items) {
        return std::nullopt;
    }
    // Needs the items first, because the fields decide whether the offset is counted in days or in
    // hours.
    const auto shifts = shiftsOf(offsetSeconds, hasTimeOfDay(*items), reason);
    if (!shifts) {
        return std::nullopt;
    }
    return templateOf(std::move(*items), *shifts, format, reason);
}

// The shifts arrive already split into units and are written as they are, so the choice between
// days and hours made for strftime offsets does not arise.
std::optional<ImportedContent> ForeignDateFormat::templateOfQtPattern(std::string_view pattern,
                                                                      std::span<const text::DateShift> shifts,
                                                                      std::string& reason)
{
    if (shifts.empty()) {
        if (auto pieces = qtPieces(pattern)) {
            return pieces;
        }
    }
    auto items = qtItems(pattern, reason);
    if (!items) {
        return std::nullopt;
    }
    return templateOf(std::move(*items), shifts, pattern, reason);
}

} // namespace wf
