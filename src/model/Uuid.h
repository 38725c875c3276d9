#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wf {

// A 128-bit identifier; written as 36 upper-case hexadecimal characters with hyphens.
class Uuid {
public:
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) {}

    // A fresh random (version 4) identifier.
    static Uuid random();
    // Reads the 8-4-4-4-12 form, hexadecimal digits in either case.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

struct UuidHash {
    std::size_t operator()(const Uuid& uuid) const noexcept;
};

} // namespace wf
