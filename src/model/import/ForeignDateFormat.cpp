/*
 * Translates a date format by scanning it from left to right, swapping known patterns for
 * placeholders and copying literal text. Both scanners look up their own table through pieceAt at
 * each position. They give up on the whole format at the first directive or unquoted pattern
 * letter the table cannot account for, so a result never mixes translated and untranslated parts.
 * A format without a single known piece gives nothing too.
 */
#include "model/import/ForeignDateFormat.h"

#include <array>
#include <utility>

namespace wf {

namespace {

using Piece = std::pair<std::string_view, std::string_view>;

// Longest first, so "%d %b %Y" is taken whole before "%Y" alone.
constexpr std::array<Piece, 3> kStrftimePieces{{
    {"%d %b %Y", "{date}"},
    {"%-I:%M %p", "{time}"},
    {"%Y", "{year}"},
}};

// "h:mm AP" must stand before "h:mm A": the shorter one would match first, the P left over would
// count as a letter running on, and the whole pattern would be refused.
constexpr std::array<Piece, 4> kQtPieces{{
    {"dd MMM yyyy", "{date}"},
    {"h:mm AP", "{time}"},
    {"h:mm A", "{time}"},
    {"yyyy", "{year}"},
}};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first match in table order wins. The index must not pass the end of the format, or substr
// throws; near the end substr gives a shorter text, which matches no longer pattern. The
// placeholder is set only on a match.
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

} // namespace

std::optional<std::string> ForeignDateFormat::fromStrftime(std::string_view format)
{
    std::string text;
    bool anyPiece = false;
    for (std::size_t i = 0; i < format.size();) {
        std::string_view placeholder;
        if (const auto piece = pieceAt(format, i, kStrftimePieces, placeholder)) {
            text += placeholder;
            i += piece->size();
            anyPiece = true;
        } else if (format.substr(i, 2) == "%%") {
            // An escaped percent sign is checked before the lone one, which is refused: "100%% %Y"
            // becomes "100% {year}", while "%H" gives nothing.
            text += '%';
            i += 2;
        } else if (format[i] == '%') {
            return std::nullopt;
        } else {
            text += format[i++];
        }
    }
    if (!anyPiece) {
        return std::nullopt;
    }
    return text;
}

// For example, "dd MMM yyyy 'at' h:mm AP" becomes "{date} at {time}".
std::optional<std::string> ForeignDateFormat::fromQtPattern(std::string_view pattern)
{
    std::string text;
    bool anyPiece = false;
    for (std::size_t i = 0; i < pattern.size();) {
        std::string_view placeholder;
        const auto piece = pieceAt(pattern, i, kQtPieces, placeholder);
        // A piece counts only where no pattern letter runs on into it ("yyyyy" is not a year).
        const std::size_t end = piece ? i + piece->size() : i;
        if (piece && (end == pattern.size() || !isAsciiLetter(pattern[end]))) {
            text += placeholder;
            i = end;
            anyPiece = true;
        } else if (pattern[i] == '\'') {
            // Quoted literal text; two quotes are one quote.
            const std::size_t close = pattern.find('\'', i + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            text += close == i + 1 ? std::string_view("'") : pattern.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (isAsciiLetter(pattern[i])) {
            return std::nullopt;
        } else {
            text += pattern[i++];
        }
    }
    if (!anyPiece) {
        return std::nullopt;
    }
    return text;
}

} // namespace wf
