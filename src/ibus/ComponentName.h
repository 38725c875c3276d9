#pragma once

namespace wf {

// The bus name the engine process owns; ibus-daemon waits for it after starting the process.
inline constexpr const char* kComponentName = "io.github.wrenfold.Wrenfold.IBus";

} // namespace wf
