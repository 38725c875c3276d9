#include "text/HtmlEntity.h"

#include "text/CharacterClass.h"

#include <array>
#include <cstdint>
#include <utility>

namespace wf::text {

namespace {

constexpr std::size_t kMaxNameLength = 32;

// The names people and programs write; others are kept as written where they stand in text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 46> kNamed{{
    {"amp", "&"},        {"lt", "<"},         {"gt", ">"},          {"quot", "\""},       {"apos", "'"},
    {"nbsp", "\u00A0"},  {"colon", ":"},      {"Tab", "\t"},        {"NewLine", "\n"},    {"lpar", "("},
    {"rpar", ")"},       {"sol", "/"},        {"period", "."},      {"comma", ","},       {"excl", "!"},
    {"num", "#"},        {"percnt", "%"},     {"semi", ";"},        {"equals", "="},      {"quest", "?"},
    {"copy", "\u00A9"},  {"reg", "\u00AE"},   {"trade", "\u2122"},  {"hellip", "\u2026"}, {"mdash", "\u2014"},
    {"ndash", "\u2013"}, {"lsquo", "\u2018"}, {"rsquo", "\u2019"},  {"ldquo", "\u201C"},  {"rdquo", "\u201D"},
    {"laquo", "\u00AB"}, {"raquo", "\u00BB"}, {"bull", "\u2022"},   {"middot", "\u00B7"}, {"deg", "\u00B0"},
    {"euro", "\u20AC"},  {"pound", "\u00A3"}, {"yen", "\u00A5"},    {"cent", "\u00A2"},   {"sect", "\u00A7"},
    {"para", "\u00B6"},  {"times", "\u00D7"}, {"divide", "\u00F7"}, {"plusmn", "\u00B1"}, {"shy", "\u00AD"},
    {"zwj", "\u200D"},
}};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAlphanumeric(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string utf8Of(std::uint32_t scalar)
{
    std::string out;
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
    return out;
}

std::optional<HtmlEntity::Reference> numericAt(std::string_view html, std::size_t at)
{
    const bool hex = at + 2 < html.size() && (html[at + 2] == 'x' || html[at + 2] == 'X');
    std::size_t digit = at + (hex ? 3 : 2);
    const std::size_t first = digit;
    // Past seven digits no number is a character; reading stops there, the reference does not.
    std::uint32_t value = 0;
    bool tooLarge = false;
    for (; digit < html.size(); ++digit) {
        const int next = hex ? hexDigitValue(html[digit]) : (isDigit(html[digit]) ? html[digit] - '0' : -1);
        if (next < 0) {
            break;
        }
        tooLarge = tooLarge || value > 0x10FFFF;
        if (!tooLarge) {
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(next);
        }
    }
    if (digit == first || digit >= html.size() || html[digit] != ';') {
        return std::nullopt;
    }
    const bool character =
        !tooLarge && value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    return HtmlEntity::Reference{digit + 1 - at, utf8Of(character ? value : 0xFFFD), true};
}

} // namespace

std::optional<HtmlEntity::Reference> HtmlEntity::readAt(std::string_view html, std::size_t at)
{
    if (at + 1 >= html.size() || html[at] != '&') {
        return std::nullopt;
    }
    if (html[at + 1] == '#') {
        return numericAt(html, at);
    }
    std::size_t end = at + 1;
    while (end < html.size() && end - at <= kMaxNameLength && isAlphanumeric(html[end])) {
        ++end;
    }
    if (end == at + 1 || end >= html.size() || html[end] != ';' ||
        !((html[at + 1] >= 'a' && html[at + 1] <= 'z') || (html[at + 1] >= 'A' && html[at + 1] <= 'Z'))) {
        return std::nullopt;
    }
    const std::string_view name = html.substr(at + 1, end - at - 1);
    Reference reference{end + 1 - at, std::nullopt, false};
    for (const auto& [known, text] : kNamed) {
        if (known == name) {
            reference.text = std::string(text);
            break;
        }
    }
    return reference;
}

std::string HtmlEntity::decoded(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    std::size_t from = 0;
    for (std::size_t at = html.find('&'); at != std::string_view::npos; at = html.find('&', at + 1)) {
        const auto reference = readAt(html, at);
        if (!reference || !reference->text) {
            continue;
        }
        out.append(html.substr(from, at - from));
        out.append(*reference->text);
        from = at + reference->length;
        at = from - 1;
    }
    out.append(html.substr(from));
    return out;
}

} // namespace wf::text
