/*
 * Reads a shortcut's text into modifiers and one key, or into a sentence for the user.
 * KeyChord::parse cuts the text at its plus signs, collects the modifier bits, then tries the
 * remaining part as a named key, a function key and a single character, in that order. Two checks
 * follow: the key must be known, and it must not be one that plain typing needs.
 */
#include "model/KeyChord.h"

#include <array>
#include <utility>

namespace wf {

namespace {

// X has keysyms for function keys up to F35.
constexpr int kLastFunctionKey = 35;

// Qt's portable key names, and the names X gives the same keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNamedKeys = {{
    {"Space", "space"},
    {"Esc", "Escape"},
    {"Tab", "Tab"},
    {"Backspace", "BackSpace"},
    {"Return", "Return"},
    {"Enter", "KP_Enter"},
    {"Ins", "Insert"},
    {"Del", "Delete"},
    {"Home", "Home"},
    {"End", "End"},
    {"PgUp", "Prior"},
    {"PgDown", "Next"},
    {"Left", "Left"},
    {"Up", "Up"},
    {"Right", "Right"},
    {"Down", "Down"},
}};

std::string quoted(std::string_view text)
{
    return "\u201C" + std::string(text) + "\u201D";
}

// Accepts F1 to F35 without leading zeros: "F12" builds 1, then 12, while "F0", "F07" and "F36"
// fail. A lone "F" is too short and so stays a character key.
bool isFunctionKey(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F' || key[1] == '0') {
        return false;
    }
    int number = 0;
    for (const char c : key.substr(1)) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= kLastFunctionKey;
}

// The one scalar of a UTF-8 text that holds exactly one, else 0.
char32_t onlyScalar(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte sets the length; 0 marks a byte that cannot start a scalar, such as a
    // continuation byte or the overlong leads 0xC0 and 0xC1.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || text.size() != length) {
        return 0;
    }
    // The mask strips the length bits from the lead. For C3 A9 the length is 2 and the mask 0x1F,
    // so 3 is left; shifting by six and adding 0x29 gives U+00E9.
    char32_t scalar = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        scalar = (scalar << 6) | (next & 0x3F);
    }
    return scalar;
}

} // namespace

std::variant<KeyChord, std::string> KeyChord::parse(std::string_view portableText)
{
    const std::string tail = " Choose another in Preferences\u2026";
    KeyChord chord;
    std::string_view rest = portableText;
    std::string_view key;
    bool haveKey = false;
    while (!rest.empty()) {
        // "Ctrl++" ends in the plus key itself.
        const std::size_t plus = rest.size() > 1 ? rest.find('+', 1) : std::string_view::npos;
        // For "Ctrl++" the first cut is at 4, giving "Ctrl" and leaving "+", which is then taken
        // whole as the key. For "Ctrl+" nothing is left, the key stays empty and the text is
        // refused below.
        const std::string_view part = rest.substr(0, plus);
        rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
        // Tested before the modifier names, so the key must come last: a modifier after it is
        // refused too.
        if (haveKey) {
            return "The shortcut " + quoted(portableText) +
                   " has more than one key besides Ctrl, Alt, Shift and Super." + tail;
        }
        if (part == "Ctrl") {
            chord.modifiers |= kControl;
        } else if (part == "Alt") {
            chord.modifiers |= kAlt;
        } else if (part == "Shift") {
            chord.modifiers |= kShift;
        } else if (part == "Meta") {
            chord.modifiers |= kSuper;
        } else {
            key = part;
            haveKey = true;
        }
    }
    for (const auto& [name, keysym] : kNamedKeys) {
        if (key == name) {
            chord.keysymName = keysym;
        }
    }
    if (chord.keysymName.empty() && isFunctionKey(key)) {
        chord.keysymName = key;
    }
    if (chord.keysymName.empty()) {
        chord.character = onlyScalar(key);
        // "Ctrl+K" and "Ctrl+k" must give equal chords; Shift counts when it is named as a
        // modifier, not through a capital letter.
        if (chord.character >= 'A' && chord.character <= 'Z') {
            chord.character += 'a' - 'A';
        }
    }
    // onlyScalar answers 0 for an empty key or one of several characters, so the test for control
    // characters catches those as well.
    if (chord.keysymName.empty() && (chord.character < 0x20 || chord.character == 0x7F)) {
        return "The shortcut " + quoted(portableText) + " names no key Wrenfold knows." + tail;
    }
    // Shift does not count as enough: "Shift+A" is refused, while "F5" and "Shift+F5" pass because
    // function keys type nothing.
    const bool functionKey = isFunctionKey(chord.keysymName);
    if ((chord.modifiers & (kControl | kAlt | kSuper)) == 0 && !functionKey) {
        return "The shortcut " + quoted(portableText) +
               " would take that key away from your typing: it needs Ctrl, Alt or Super." + tail;
    }
    return chord;
}

} // namespace wf
