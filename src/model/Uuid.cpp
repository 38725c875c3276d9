/*
 * Makes, reads, prints and hashes 128-bit ids. parse() and toString() share the hyphen positions
 * and take the bytes in the same order, high digit first, so printed text reads back as the same
 * id.
 */
#include "model/Uuid.h"

#include "text/CharacterClass.h"

#include <functional>
#include <random>

namespace wf {

namespace {

constexpr std::size_t kTextLength = 36;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isHyphenPosition(std::size_t position)
{
    return position == 8 || position == 13 || position == 18 || position == 23;
}

std::mt19937_64 seededGenerator()
{
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
}

} // namespace

Uuid Uuid::random()
{
    // One generator per thread, seeded on that thread's first call, so threads share no state and
    // need no lock.
    thread_local std::mt19937_64 generator = seededGenerator();
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t half = 0; half < 2; ++half) {
        std::uint64_t word = generator();
        for (std::size_t i = 0; i < 8; ++i) {
            bytes[half * 8 + i] = static_cast<std::uint8_t>(word >> (i * 8));
        }
    }
    // Only the high digit is fixed: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    std::size_t nibble = 0;
    for (std::size_t position = 0; position < kTextLength; ++position) {
        if (isHyphenPosition(position)) {
            if (text[position] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = text::hexDigitValue(text[position]);
        if (value < 0) {
            return std::nullopt;
        }
        // Counts digits only, not hyphens, so 32 digits fill 16 bytes. For "3F" the first digit
        // stores 0x30 and the second makes it 0x3F.
        bytes[nibble / 2] =
            static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const
{
    // Starts as all hyphens, so skipping a position leaves one there. Checking once per byte is
    // enough, as every hyphen falls between two bytes.
    std::string text(kTextLength, '-');
    std::size_t position = 0;
    for (const std::uint8_t byte : m_bytes) {
        if (isHyphenPosition(position)) {
            ++position;
        }
        text[position++] = kHexDigits[byte >> 4];
        text[position++] = kHexDigits[byte & 0x0F];
    }
    return text;
}

std::size_t UuidHash::operator()(const Uuid& uuid) const noexcept
{
    const auto& bytes = uuid.bytes();
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace wf
