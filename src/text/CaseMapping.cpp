#include "text/CaseMapping.h"

#include "text/Graphemes.h"
#include "text/ScalarWalk.h"

#include <algorithm>
#include <cstdlib>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

namespace wf::text {

namespace {

// The languages whose rules for an ASCII letter differ from English: a dotted capital I (Turkish,
// Azeri) and a word that starts "IJ" (Dutch).
constexpr std::string_view kAsciiSpecialLanguages[] = {"tr", "az", "nl"};

std::string icuLocale(std::string_view posix)
{
    // "tr_TR.UTF-8@euro": the charset and modifier say nothing about case.
    const std::string_view name = posix.substr(0, posix.find_first_of(".@"));
    if (name == "C" || name == "POSIX") {
        return {};
    }
    return std::string(name);
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiCapital(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The byte offset of the first scalar for which accept(scalar) holds, or npos.
template <typename Accept> std::size_t firstScalarWhere(std::string_view text, Accept&& accept)
{
    std::size_t found = std::string_view::npos;
    std::size_t offset = 0;
    forEachScalar(text, [&](UChar32 c) {
        if (accept(c)) {
            found = offset;
            return false;
        }
        offset += static_cast<std::size_t>(U8_LENGTH(c));
        return true;
    });
    return found;
}

// ASCII spellings are equal only byte for byte, which spares the normalizer.
void addVariant(std::vector<CaseMapping::Variant>& out, std::string_view stored, CaseMapping::Form form,
                std::string text, bool ascii)
{
    const auto same = [ascii](std::string_view a, std::string_view b) {
        return ascii ? a == b : canonicallyEqual(a, b);
    };
    if (same(text, stored)) {
        return;
    }
    for (const auto& variant : out) {
        if (same(variant.text, text)) {
            return;
        }
    }
    out.push_back({form, std::move(text)});
}

} // namespace

CaseMapping::CaseMapping(std::string_view locale) : m_locale(icuLocale(locale))
{
    const std::string_view language = std::string_view(m_locale).substr(0, m_locale.find_first_of("_-"));
    m_plainAscii = std::none_of(std::begin(kAsciiSpecialLanguages), std::end(kAsciiSpecialLanguages),
                                [&](std::string_view special) { return special == language; });
}

const CaseMapping& CaseMapping::ofProgram()
{
    static const CaseMapping program = [] {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
                return CaseMapping(value);
            }
        }
        return CaseMapping();
    }();
    return program;
}

std::string CaseMapping::capitals(std::string_view text) const
{
    if (m_plainAscii && isAsciiText(text)) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), asciiCapital);
        return out;
    }
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToUpper(m_locale.c_str(), 0,
                              icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink,
                              nullptr, status);
    return U_SUCCESS(status) ? out : std::string(text);
}

std::string CaseMapping::titleFrom(std::string_view text, std::size_t offset) const
{
    const std::string_view rest = text.substr(offset);
    std::string out(text.substr(0, offset));
    if (m_plainAscii && isAsciiText(rest)) {
        out += rest;
        out[offset] = asciiCapital(out[offset]);
        return out;
    }
    // One segment from the scalar at `offset`: only it is title-cased, and nothing is lowered.
    constexpr std::uint32_t kFirstOnly =
        U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT | U_TITLECASE_NO_LOWERCASE;
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToTitle(m_locale.c_str(), kFirstOnly, nullptr,
                              icu::StringPiece(rest.data(), static_cast<std::int32_t>(rest.size())), sink,
                              nullptr, status);
    return U_SUCCESS(status) ? out : std::string(text);
}

std::size_t CaseMapping::firstWordStart(std::string_view text)
{
    constexpr std::uint32_t kWordStart = U_GC_L_MASK | U_GC_N_MASK | U_GC_S_MASK | U_GC_CO_MASK;
    return firstScalarWhere(text, [](UChar32 c) { return (U_GET_GC_MASK(c) & kWordStart) != 0; });
}

std::string CaseMapping::capitalised(std::string_view text) const
{
    const std::size_t start = firstWordStart(text);
    return start == std::string_view::npos ? std::string(text) : titleFrom(text, start);
}

std::string CaseMapping::applied(Form form, std::string_view text) const
{
    switch (form) {
    case Form::capitalised:
        return capitalised(text);
    case Form::capitals:
        return capitals(text);
    case Form::asStored:
        break;
    }
    return std::string(text);
}

void CaseMapping::variants(std::string_view abbreviation, std::vector<Variant>& out) const
{
    out.clear();
    const bool ascii = m_plainAscii && isAsciiText(abbreviation);
    const std::size_t firstCased =
        ascii
            ? static_cast<std::size_t>(std::find_if(abbreviation.begin(), abbreviation.end(), isAsciiLetter) -
                                       abbreviation.begin())
            : firstScalarWhere(abbreviation,
                               [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_CASED) != 0; });
    if (firstCased >= abbreviation.size()) {
        return;
    }
    addVariant(out, abbreviation, Form::capitalised, titleFrom(abbreviation, firstCased), ascii);
    addVariant(out, abbreviation, Form::capitals, capitals(abbreviation), ascii);
}

} // namespace wf::text
