#pragma once

#include <cstdint>
#include <optional>

namespace wf {

// The virtual key code (InputEvent.h) of a keysym; keypad forms count as their main keys.
std::int64_t virtualKeyForKeysym(std::uint32_t keysym);
// The keysym that a posted virtual key presses.
std::optional<std::uint32_t> keysymForVirtualKey(std::int64_t virtualKey);

} // namespace wf
