/*
 * Converts between UTF-8 and UTF-16 and repairs broken UTF-8, using ICU's macros to step through
 * the text. Each ill-formed sequence or lone surrogate becomes U+FFFD, so the conversions do not
 * fail. Lengths and indexes are 32-bit, as the macros are used here with std::int32_t.
 */
#include "text/Utf.h"

#include "text/ScalarWalk.h"

#include <cstdint>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace wf::text {

namespace {

// The macro checks nothing, so c must be a valid scalar; callers replace bad values first.
void appendUtf8(std::string& out, UChar32 c)
{
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    out.append(bytes, static_cast<std::size_t>(length));
}

} // namespace

bool isAscii(std::string_view bytes)
{
    for (char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    const auto* units = reinterpret_cast<const UChar*>(utf16.data());
    const auto length = static_cast<std::int32_t>(utf16.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        // U16_NEXT joins a proper pair into one scalar, so a surrogate left in c had no partner.
        appendUtf8(out, U_IS_SURROGATE(c) ? kReplacementCharacter : c);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    forEachScalar(utf8, [&out](UChar32 c) {
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Scalars above U+FFFF take two units: U+1F600 becomes D83D DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
        return true;
    });
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t i = 0;
    while (i < length) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(data, i, length, c);
        // U8_NEXT reports an ill-formed sequence as a negative value.
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::string toValidUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    // A replacement takes three bytes, perhaps for a single bad one; the string grows if the spare
    // room runs out.
    out.reserve(bytes.size() + 8);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            appendUtf8(out, kReplacementCharacter);
        } else {
            // Good sequences are copied as they stand. The bytes 61 FF 62 become 61 EF BF BD 62.
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

} // namespace wf::text
