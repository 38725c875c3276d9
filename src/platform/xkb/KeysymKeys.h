#pragma once

#include "platform/InputEvent.h"

#include <cstdint>
#include <optional>

namespace wf {

// The named key (InputEvent.h) of a keysym; keypad forms count as their main keys.
Key keyForKeysym(std::uint32_t keysym);
// The keysym that a posted key presses.
std::optional<std::uint32_t> keysymForKey(Key key);

} // namespace wf
