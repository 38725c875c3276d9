#pragma once

#include <string_view>

namespace wf {

// Which keys make the focused window paste the clipboard.
enum class PasteChord {
    controlV,
    // Terminal emulators keep Ctrl+V for the shell.
    controlShiftV,
    // Terminals that paste only the primary selection, with Shift+Insert.
    shiftInsert,
};

// Picks the chord from the window's WM_CLASS (instance and class names).
PasteChord pasteChordForWindowClass(std::string_view instanceName, std::string_view className);

} // namespace wf
