#include "text/CharacterClass.h"

#include "text/ScalarWalk.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace wf::text {

namespace {

// The first scalar, or -1 for empty text.
UChar32 firstScalar(std::string_view utf8)
{
    UChar32 first = -1;
    forEachScalar(utf8, [&](UChar32 c) {
        first = c;
        return false;
    });
    return first;
}

} // namespace

bool isNewline(std::string_view character)
{
    const UChar32 c = firstScalar(character);
    // The first scalar is enough for CR LF, which arrives as one character.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isTab(std::string_view character)
{
    return character == "\t";
}

bool isControlOnly(std::string_view character)
{
    // Empty text has no scalar to fail the test, so it gives true.
    bool all = true;
    forEachScalar(character, [&](UChar32 c) {
        const auto type = u_charType(c);
        all = type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
        return all;
    });
    return all;
}

bool isLetter(std::string_view character)
{
    const UChar32 c = firstScalar(character);
    // The check keeps the -1 of empty text away from ICU.
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool isNumber(std::string_view character)
{
    const UChar32 c = firstScalar(character);
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace wf::text
