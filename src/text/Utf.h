#pragma once

#include <string>
#include <string_view>

// Conversions between encodings; bad sequences become U+FFFD.
namespace wf::text {

std::string utf16ToUtf8(std::u16string_view utf16);
std::u16string utf8ToUtf16(std::string_view utf8);
bool isValidUtf8(std::string_view bytes);
// The bytes with every ill-formed sequence (maximal subpart) replaced by U+FFFD.
std::string toValidUtf8(std::string_view bytes);
// True when every byte is below 0x80.
bool isAscii(std::string_view bytes);

} // namespace wf::text
