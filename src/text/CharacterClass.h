#pragma once

#include <string_view>

// Classes of one user-perceived character (given as its UTF-8 text).
namespace wf::text {

// First scalar is U+000A..U+000D, U+0085, U+2028 or U+2029.
bool isNewline(std::string_view character);
// Exactly U+0009.
bool isTab(std::string_view character);
// Every scalar is of general category Cc or Cf.
bool isControlOnly(std::string_view character);
// First scalar is Alphabetic.
bool isLetter(std::string_view character);
// First scalar has a numeric type (decimal, digit or numeric).
bool isNumber(std::string_view character);
// The value of an ASCII hexadecimal digit, or -1.
int hexDigitValue(char c);

} // namespace wf::text
