#pragma once

#include <cstdint>

namespace wf {

// Carried by every key event the program posts, so the monitor can skip its own keystrokes.
constexpr std::int64_t kSyntheticMarker = 0x5772656E666F6C64; // "Wrenfold"

} // namespace wf
