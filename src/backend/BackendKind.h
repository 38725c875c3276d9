#pragma once

#include <optional>
#include <string_view>

namespace wf {

// How the program sees the user's typing and changes it.
enum class BackendKind {
    // XInput 2 raw events, XTEST and the clipboard.
    x11,
    // A component inside the user's input method (Fcitx5 addon, IBus engine).
    inputMethod,
};

// The name the command line and the log use: "x11" or "input-method".
std::string_view backendName(BackendKind kind);
std::optional<BackendKind> backendFromName(std::string_view name);

} // namespace wf
