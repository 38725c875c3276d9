/*
 * Turns chord strings into XTEST key events on a display connection of its own, so they come from
 * a client other than the session under test. Each chord is split at "+", its parts become
 * keycodes, and these are pressed in order and released in reverse.
 */
#include "KeyBurst.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <map>
#include <sstream>
#include <stdexcept>

namespace wf::test {

namespace {

KeyCode keycodeOf(Display* display, const std::string& name)
{
    // Any name not listed here must be an X keysym name, such as "a".
    static const std::map<std::string, std::string> modifiers = {
        {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"super", "Super_L"}};
    const auto modifier = modifiers.find(name);
    const KeySym keysym =
        XStringToKeysym(modifier != modifiers.end() ? modifier->second.c_str() : name.c_str());
    // 0 is no valid keycode, so an unknown name and a keysym without a key end in the same
    // exception.
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0) {
        throw std::invalid_argument("no key types " + name);
    }
    return keycode;
}

} // namespace

void typeInOneBurst(const std::vector<std::string>& chords)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw std::runtime_error("no X display to type on");
    }
    for (const std::string& chord : chords) {
        std::vector<KeyCode> keys;
        std::istringstream parts(chord);
        for (std::string part; std::getline(parts, part, '+');) {
            keys.push_back(keycodeOf(display, part));
        }
        for (const KeyCode key : keys) {
            XTestFakeKeyEvent(display, key, True, CurrentTime);
        }
        // "ctrl+b" gives Control_L down, b down, b up, Control_L up.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            XTestFakeKeyEvent(display, *key, False, CurrentTime);
        }
    }
    // Closing flushes the whole burst at once and waits until the server has made it.
    XCloseDisplay(display);
}

} // namespace wf::test
