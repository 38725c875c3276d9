// One virtual keyboard for a whole test session, with the full keymap of a named xkb layout (a
// keyboard per call, as wtype makes, loses keys and moves the focus). Commands on stdin, one line
// each; one answer line on stdout: "ok" once the compositor has every event, or "error WHY".
//   type DELAY_MS TEXT       each character through the key and level that types it
//                            (TEXT escapes: \n Return, \t Tab, \\ backslash)
//   key DELAY_MS KEY...      keysym names, with ctrl+ shift+ alt+ super+ prefixes
//   layout LAYOUT [VARIANT]  a new keymap on the same keyboard
// With --strokes first, no keyboard: each answer is "ok" followed by the strokes, as evdev key codes
// ("42+34" = Shift held around G), for injectors that take key codes (Mutter's RemoteDesktop).
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

constexpr uint32_t kKeyReleased = 0;
constexpr uint32_t kKeyPressed = 1;
// Xkb keycodes are evdev codes plus 8. The protocol and the --strokes answers want evdev codes, so
// this is subtracted at each exit: G is 42 in an xkb keymap and goes out as 34.
constexpr xkb_keycode_t kEvdevOffset = 8;

// Filled by onGlobal during the first roundtrip in main. A pointer still null after that means the
// compositor did not announce the interface.
struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

// A null device means --strokes mode, and run and setLayout branch on it. The context must be set
// before setLayout is called; the keymap is an owned reference that setLayout replaces.
struct Keyboard {
    zwp_virtual_keyboard_v1* device = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
};

// The keycode is in xkb numbering and the mods are bits by modifier index, so a stroke has meaning
// only for the keymap it was looked up in. Strokes therefore never outlive one call of run.
struct Stroke {
    xkb_keycode_t keycode;
    xkb_mod_mask_t mods;
};

// Called once per announced global. The first seat wins where there are several, and both
// interfaces are bound at version 1, which any compositor that announces them can serve.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

// Nothing to do, but the listener needs a function for each event, as libwayland does not accept a
// null entry when the event arrives.
void onGlobalRemove(void*, wl_registry*, uint32_t)
{
}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// Only differences between these times matter to clients. The cast keeps the low 32 bits, so the
// value wraps after about 49 days of uptime.
uint32_t nowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Compiles the keymap, hands its text to the compositor through a memory file, and only then swaps
// it in. On failure it returns the reason and the earlier keymap stays in use, so the lookups and
// the compositor keep agreeing.
std::optional<std::string> setLayout(Keyboard& keyboard, const std::string& layout,
                                     const std::string& variant)
{
    const xkb_rule_names names = {"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(keyboard.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return "no xkb layout " + layout + (variant.empty() ? "" : "(" + variant + ")");
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The terminating NUL is counted, because the receiver maps the file and reads it as a C
    // string.
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("wf-e2e-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) {
        if (fd >= 0) {
            close(fd);
        }
        xkb_keymap_unref(keymap);
        return std::string("cannot hand the keymap over: ") + std::strerror(errno);
    }
    if (keyboard.device != nullptr) {
        zwp_virtual_keyboard_v1_keymap(keyboard.device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<uint32_t>(size));
    }
    close(fd); // the request holds a duplicate
    // The old keymap is dropped only now that no later step can fail. On the first call there is
    // none.
    if (keyboard.keymap != nullptr) {
        xkb_keymap_unref(keyboard.keymap);
    }
    keyboard.keymap = keymap;
    return std::nullopt;
}

// The key and the modifiers of the lowest level that give the keysym alone.
std::optional<Stroke> strokeFor(const Keyboard& keyboard, xkb_keysym_t keysym)
{
    // Only the first layout group is searched. The strict comparison settles ties for the lower
    // keycode, and a match on level 0 ends the search in effect, since no level is below it. A
    // keysym on level 1 of one key and level 0 of a later one gives the later key.
    std::optional<Stroke> best;
    xkb_level_index_t bestLevel = 0;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keyboard.keymap);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keyboard.keymap); keycode <= last; ++keycode) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keyboard.keymap, keycode, 0);
        for (xkb_level_index_t level = 0; level < levels && (!best || level < bestLevel); ++level) {
            const xkb_keysym_t* syms = nullptr;
            // A level that gives several keysyms at once is passed over, because pressing it would
            // type more than the one wanted.
            if (xkb_keymap_key_get_syms_by_level(keyboard.keymap, keycode, 0, level, &syms) != 1 ||
                syms[0] != keysym) {
                continue;
            }
            xkb_mod_mask_t masks[4] = {};
            if (xkb_keymap_key_get_mods_for_level(keyboard.keymap, keycode, 0, level, masks, 4) < 1) {
                continue;
            }
            // Several modifier combinations may reach the same level; the first one listed is
            // enough to type it.
            best = Stroke{keycode, masks[0]};
            bestLevel = level;
        }
    }
    return best;
}

// Zero stands for a modifier the keymap lacks, which strokesForKeys turns into an error. The check
// also keeps XKB_MOD_INVALID from being used as a shift count.
xkb_mod_mask_t modMask(const Keyboard& keyboard, const char* name)
{
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keyboard.keymap, name);
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

// Sends the modifier state as a request of its own instead of pressing modifier keys, so it has to
// come before the key. Clearing it afterwards lets the next stroke start with none held. The
// requests are only queued here; run flushes them.
void press(const Keyboard& keyboard, const Stroke& stroke)
{
    if (stroke.mods != 0) {
        zwp_virtual_keyboard_v1_modifiers(keyboard.device, stroke.mods, 0, 0, 0);
    }
    const uint32_t key = stroke.keycode - kEvdevOffset;
    zwp_virtual_keyboard_v1_key(keyboard.device, nowMilliseconds(), key, kKeyPressed);
    zwp_virtual_keyboard_v1_key(keyboard.device, nowMilliseconds(), key, kKeyReleased);
    if (stroke.mods != 0) {
        zwp_virtual_keyboard_v1_modifiers(keyboard.device, 0, 0, 0, 0);
    }
}

// The first key (lowest code) whose press alone sets the modifier.
std::optional<xkb_keycode_t> modifierKey(const Keyboard& keyboard, xkb_mod_index_t modifier)
{
    const xkb_keycode_t last = xkb_keymap_max_keycode(keyboard.keymap);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keyboard.keymap); keycode <= last; ++keycode) {
        // A fresh state for each key, so that a modifier set or locked by an earlier candidate
        // does not count for this one.
        xkb_state* state = xkb_state_new(keyboard.keymap);
        xkb_state_update_key(state, keycode, XKB_KEY_DOWN);
        const xkb_mod_mask_t mods = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
        xkb_state_unref(state);
        // The whole mask is compared, not just the bit, so a key that sets a second modifier as
        // well is passed over.
        if (mods == (xkb_mod_mask_t{1} << modifier)) {
            return keycode;
        }
    }
    return std::nullopt;
}

// Collects the whole answer before printing, so a failure leaves no half line on stdout. With the
// us layout, "Gi" gives "ok 42+34 23": Shift is xkb key 50, so 42, and G is 42, so 34.
std::optional<std::string> describe(const Keyboard& keyboard, const std::vector<Stroke>& strokes)
{
    std::string out;
    for (const Stroke& stroke : strokes) {
        out += ' ';
        // Modifiers come out in the keymap's index order, not the order typed: both ctrl+shift+t
        // and shift+ctrl+t give 42+29+20 on the us layout.
        for (xkb_mod_index_t modifier = 0; modifier < xkb_keymap_num_mods(keyboard.keymap); ++modifier) {
            if ((stroke.mods & (xkb_mod_mask_t{1} << modifier)) == 0) {
                continue;
            }
            const std::optional<xkb_keycode_t> key = modifierKey(keyboard, modifier);
            if (!key) {
                return std::string("no key of the layout sets the modifier ") +
                       xkb_keymap_mod_get_name(keyboard.keymap, modifier);
            }
            out += std::to_string(*key - kEvdevOffset) + '+';
        }
        out += std::to_string(stroke.keycode - kEvdevOffset);
    }
    std::cout << "ok" << out << std::endl;
    return std::nullopt;
}

// Expects well-formed UTF-8; a sequence cut off by the end of the text gives a code from the bytes
// present. For é, the bytes C3 A9: the lead means length 2, C3 & 1F is 3, and 3 << 6 | 29 (hex) is
// E9.
std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

std::optional<std::string> strokesForText(const Keyboard& keyboard, const std::string& escaped,
                                          std::vector<Stroke>& strokes)
{
    const std::vector<char32_t> characters = decodeUtf8(escaped);
    for (size_t i = 0; i < characters.size(); ++i) {
        char32_t c = characters[i];
        // The character after a backslash is consumed with it. A backslash at the very end has no
        // partner and stands for itself.
        if (c == U'\\' && i + 1 < characters.size()) {
            const char32_t next = characters[++i];
            c = next == U'n' ? U'\n' : next == U't' ? U'\t' : U'\\';
        }
        // Converted directly, a newline would become the Linefeed keysym, which is not what the
        // Return key gives.
        const xkb_keysym_t keysym = c == U'\n'   ? XKB_KEY_Return
                                    : c == U'\t' ? XKB_KEY_Tab
                                                 : xkb_utf32_to_keysym(c);
        const std::optional<Stroke> stroke = strokeFor(keyboard, keysym);
        if (!stroke) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
            return std::string("no key of the layout types ") + name;
        }
        strokes.push_back(*stroke);
    }
    return std::nullopt;
}

std::optional<std::string> strokesForKeys(const Keyboard& keyboard, std::istringstream& words,
                                          std::vector<Stroke>& strokes)
{
    std::string chord;
    while (words >> chord) {
        xkb_mod_mask_t mods = 0;
        size_t plus = 0;
        // Prefixes are taken off from the left as long as something follows the plus.
        // "ctrl+shift+t" loses "ctrl+", then "shift+", and leaves "t" with the mask 4 | 1 = 5.
        while ((plus = chord.find('+')) != std::string::npos && plus + 1 < chord.size()) {
            const std::string name = chord.substr(0, plus);
            const xkb_mod_mask_t mod = name == "ctrl"    ? modMask(keyboard, XKB_MOD_NAME_CTRL)
                                       : name == "shift" ? modMask(keyboard, XKB_MOD_NAME_SHIFT)
                                       : name == "alt"   ? modMask(keyboard, XKB_MOD_NAME_ALT)
                                       : name == "super" ? modMask(keyboard, XKB_MOD_NAME_LOGO)
                                                         : 0;
            if (mod == 0) {
                return "unknown modifier " + name;
            }
            mods |= mod;
            chord.erase(0, plus + 1);
        }
        // The exact spelling goes first because case tells keysyms apart, as in "a" and "A". The
        // second try lets "return" find Return.
        xkb_keysym_t keysym = xkb_keysym_from_name(chord.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (keysym == XKB_KEY_NoSymbol) {
            keysym = xkb_keysym_from_name(chord.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        }
        const std::optional<Stroke> stroke =
            keysym == XKB_KEY_NoSymbol ? std::nullopt : strokeFor(keyboard, keysym);
        if (!stroke) {
            return "no key of the layout gives " + chord;
        }
        // The modifiers asked for are added to those the keysym's level needs, so "ctrl+A" on the
        // us layout holds both Control and Shift.
        strokes.push_back(Stroke{stroke->keycode, stroke->mods | mods});
    }
    return std::nullopt;
}

// Carries out one command and returns the failure, if any. With a device, the caller prints the
// answer after a roundtrip; without one, success is printed in here, and the caller prints only
// errors.
std::optional<std::string> run(wl_display* display, Keyboard& keyboard, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "layout") {
        std::string layout;
        std::string variant;
        words >> layout >> variant;
        const std::optional<std::string> failure = setLayout(keyboard, layout, variant);
        if (!failure && keyboard.device == nullptr) {
            std::cout << "ok" << std::endl;
        }
        return failure;
    }
    long delayMs = 0;
    if ((command != "type" && command != "key") || !(words >> delayMs) || delayMs < 0) {
        return "unknown command: " + line;
    }
    std::vector<Stroke> strokes;
    std::optional<std::string> failure;
    if (command == "type") {
        // Drops just the one separator after the delay, so further leading spaces belong to the
        // text and are typed.
        words.get();
        std::string text;
        std::getline(words, text);
        failure = strokesForText(keyboard, text, strokes);
    } else {
        failure = strokesForKeys(keyboard, words, strokes);
    }
    // Everything is looked up before the first press, so a command with one untypable character
    // types nothing at all.
    if (failure) {
        return failure;
    }
    if (keyboard.device == nullptr) {
        return describe(keyboard, strokes);
    }
    // The delay falls between strokes, not before the first: three strokes at 20 ms wait 40 ms in
    // total. Flushing after each one matters, as queued requests would otherwise sit in the buffer
    // through the sleep.
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (i > 0 && delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        press(keyboard, strokes[i]);
        if (wl_display_flush(display) < 0) {
            return std::string("the compositor is gone");
        }
    }
    return std::nullopt;
}

} // namespace

// Needs no display: run gets a null one, which is fine because without a device it returns before
// reaching press or the flush. A layout that fails at the start goes to stderr, before "ready" is
// printed.
int strokesOnly(const std::string& layout, const std::string& variant)
{
    Keyboard keyboard;
    keyboard.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (const std::optional<std::string> failure = setLayout(keyboard, layout, variant)) {
        std::cerr << *failure << '\n';
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (const std::optional<std::string> failure = run(nullptr, keyboard, line)) {
            std::cout << "error " << *failure << std::endl;
        }
    }
    xkb_keymap_unref(keyboard.keymap);
    xkb_context_unref(keyboard.context);
    return 0;
}

int main(int argc, char** argv)
{
    const bool strokes = argc > 1 && std::strcmp(argv[1], "--strokes") == 0;
    const int first = strokes ? 2 : 1;
    std::string layout = argc > first ? argv[first] : "us";
    std::string variant = argc > first + 1 ? argv[first + 1] : "";
    if (strokes) {
        return strokesOnly(layout, variant);
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "cannot connect to the Wayland display (WAYLAND_DISPLAY)\n";
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The registry announces its globals before it answers the roundtrip, so both pointers have
    // their final values when this returns.
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::cerr << "the compositor offers no seat or no zwp_virtual_keyboard_manager_v1\n";
        return 1;
    }
    Keyboard keyboard;
    keyboard.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    keyboard.device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    // The keymap has to reach the compositor before any key does; the protocol treats a key
    // without a keymap as an error.
    if (const std::optional<std::string> failure = setLayout(keyboard, layout, variant)) {
        std::cerr << *failure << '\n';
        return 1;
    }
    if (wl_display_roundtrip(display) < 0) {
        std::cerr << "the compositor refused the virtual keyboard\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::optional<std::string> failure = run(display, keyboard, line);
        // The roundtrip comes before the answer, so "ok" means the compositor has handled the
        // requests. A lost connection is reported in place of whatever run returned.
        if (wl_display_roundtrip(display) < 0) {
            std::cout << "error the compositor closed the connection" << std::endl;
            return 1;
        }
        std::cout << (failure ? "error " + *failure : std::string("ok")) << std::endl;
    }
    // Destroying only queues a request; the roundtrip after it delivers it before the connection
    // closes.
    zwp_virtual_keyboard_v1_destroy(keyboard.device);
    wl_display_roundtrip(display);
    xkb_keymap_unref(keyboard.keymap);
    xkb_context_unref(keyboard.context);
    wl_display_disconnect(display);
    return 0;
}
