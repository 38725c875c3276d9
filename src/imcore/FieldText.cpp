/*
 * Works on the field's UTF-8 bytes without decoding them: a byte that is not a continuation byte
 * starts a scalar, which is how a caret counted in scalars becomes a byte offset, and the view
 * returned points into the caller's FieldState.
 */
#include "imcore/FieldText.h"

#include <cstddef>

namespace wf::im {

namespace {

constexpr std::string_view kBlackCircle = "\xE2\x97\x8F"; // U+25CF

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

bool isSecretField(const FieldState& field)
{
    if (field.secret) {
        return true;
    }
    const std::string_view text = field.surroundingText;
    // Whole multiples of three bytes only, so the loop can step circle by circle: 6 bytes may be
    // two circles, 7 cannot be.
    if (!field.hasSurroundingText || text.empty() || text.size() % kBlackCircle.size() != 0) {
        return false;
    }
    for (std::size_t at = 0; at < text.size(); at += kBlackCircle.size()) {
        if (text.substr(at, kBlackCircle.size()) != kBlackCircle) {
            return false;
        }
    }
    return true;
}

std::optional<std::string_view> textBeforeCaret(const FieldState& field)
{
    if (!field.hasSurroundingText || field.cursor != field.anchor) {
        return std::nullopt;
    }
    const std::string_view text = field.surroundingText;
    std::uint32_t scalars = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (isContinuationByte(text[at])) {
            continue;
        }
        // Tested before this scalar is counted: with caret 1 in "éa", the lead byte of "a" at
        // offset 2 ends the view after the two bytes of "é".
        if (scalars == field.cursor) {
            return text.substr(0, at);
        }
        ++scalars;
    }
    // A caret at the very end, or at 0 in an empty text, has no lead byte after it for the loop to
    // stop at.
    if (scalars == field.cursor) {
        return text;
    }
    return std::nullopt;
}

std::int64_t scalarCount(std::string_view utf8)
{
    std::int64_t count = 0;
    for (char byte : utf8) {
        count += isContinuationByte(byte) ? 0 : 1;
    }
    return count;
}

} // namespace wf::im
