#pragma once

#include <string>
#include <string_view>

// Conversions between encodings; bad sequences become U+FFFD.
namespace wf::text {

std::string utf16ToUtf8(std::u16string_view utf16);
std::u16string utf8ToUtf16(std::string_view utf8);
bool isValidUtf8(std::string_view bytes);

} // namespace wf::text
