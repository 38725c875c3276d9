#pragma once

#include <cstdint>
#include <string_view>
#include <unicode/utf8.h>

// For the text layer's own sources: walking UTF-8 scalar by scalar.
namespace wf::text {

constexpr UChar32 kReplacementCharacter = 0xFFFD;

// Calls visit(scalar) for each scalar until it returns false; bad sequences read as U+FFFD.
template <typename Visit> void forEachScalar(std::string_view utf8, Visit&& visit)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (!visit(c < 0 ? kReplacementCharacter : c)) {
            return;
        }
    }
}

} // namespace wf::text
