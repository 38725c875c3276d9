#pragma once

namespace wf::im {

// How a key press bears on the match, in the framework's neutral terms.
enum class KeyInput {
    // A key without Ctrl, Alt or Super that may type text; what it typed arrives through typed().
    character,
    backspace,
    // Return, Tab, Escape, keypad Enter, Home, End, Page Up/Down, Delete, the arrows.
    lineOrNavigation,
    // Ctrl, Alt or Super held with a key.
    command,
    // A modifier on its own, a dead key or another key that types nothing by itself.
    other,
};

} // namespace wf::im
