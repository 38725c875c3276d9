#pragma once

#include "imcore/KeyInput.h"

#include <cstdint>
#include <string>

// IBus's key events in the input-method core's terms. IBus key values are X keysyms.
namespace wf::ibus {

im::KeyInput keyInput(std::uint32_t keyval, std::uint32_t state);
// The text the key types by itself, as UTF-8; empty for keys that type none.
std::string keyText(std::uint32_t keyval);

// Evdev codes of the keys the engine forwards (IBus passes key codes without X's offset of 8).
inline constexpr std::uint32_t kBackSpaceKeycode = 14;
inline constexpr std::uint32_t kLeftKeycode = 105;
inline constexpr std::uint32_t kDeleteKeycode = 111;

} // namespace wf::ibus
