#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace wf {

// A shortcut as the settings hold it, "Ctrl+Alt+Space": modifiers and one key, in terms every
// backend can look up (X keysym names serve X11, Fcitx5 and IBus alike).
struct KeyChord {
    enum Modifier : unsigned { kControl = 1U << 0, kAlt = 1U << 1, kShift = 1U << 2, kSuper = 1U << 3 };

    unsigned modifiers = 0;
    // A named key's X keysym name ("space", "F7"); empty for a character key.
    std::string keysymName;
    // A character key's character, ASCII letters in lower case; 0 for a named key.
    char32_t character = 0;

    // The chord, or a message for the user saying what is wrong with the text.
    static std::variant<KeyChord, std::string> parse(std::string_view portableText);

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

} // namespace wf
