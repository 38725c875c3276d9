// Keys for a whole KWin test session through KWin's fake-input protocol, which feeds them into the
// compositor's own input chain as a real keyboard would (the input method's grab sees them). It
// takes evdev key codes, as the virtual keyboard's --strokes mode writes them for a layout; KWin
// applies its own keymap. Commands on stdin, one line each; one answer line on stdout: "ok" once
// the compositor has every event, or "error WHY".
//   strokes DELAY_MS STROKE...   each stroke "42+34": the keys before the last held around it
#include "fake-input-client-protocol.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <wayland-client.h>

namespace {

constexpr uint32_t kKeyReleased = 0;
constexpr uint32_t kKeyPressed = 1;
constexpr uint32_t kKeyboardKeySinceVersion = 4;
// KWin tells the focused app of a modifier at once, but hands it the key only once the input method
// has passed it back: released with the key, the modifier would be gone by then. Held as a typist
// holds Shift or Ctrl around a key.
constexpr auto kModifierHold = std::chrono::milliseconds(25);

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
        version >= kKeyboardKeySinceVersion) {
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kKeyboardKeySinceVersion));
    }
}

void onGlobalRemove(void*, wl_registry*, uint32_t)
{
}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// "42+34" → {42, 34}; nullopt for anything else.
std::optional<std::vector<uint32_t>> parseStroke(const std::string& word)
{
    std::vector<uint32_t> codes;
    std::istringstream parts(word);
    std::string part;
    while (std::getline(parts, part, '+')) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 4) {
            return std::nullopt;
        }
        codes.push_back(static_cast<uint32_t>(std::stoul(part)));
    }
    if (codes.empty()) {
        return std::nullopt;
    }
    return codes;
}

std::optional<std::string> sendStroke(wl_display* display, org_kde_kwin_fake_input* fakeInput,
                                      const std::vector<uint32_t>& codes)
{
    const uint32_t key = codes.back();
    for (size_t i = 0; i + 1 < codes.size(); ++i) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, codes[i], kKeyPressed);
    }
    org_kde_kwin_fake_input_keyboard_key(fakeInput, key, kKeyPressed);
    org_kde_kwin_fake_input_keyboard_key(fakeInput, key, kKeyReleased);
    if (codes.size() > 1) {
        wl_display_flush(display);
        std::this_thread::sleep_for(kModifierHold);
    }
    for (size_t i = codes.size() - 1; i-- > 0;) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, codes[i], kKeyReleased);
    }
    if (wl_display_flush(display) < 0) {
        return std::string("the compositor is gone");
    }
    return std::nullopt;
}

std::optional<std::string> run(wl_display* display, org_kde_kwin_fake_input* fakeInput,
                               const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    long delayMs = 0;
    if (!(words >> command) || command != "strokes" || !(words >> delayMs) || delayMs < 0) {
        return "unknown command: " + line;
    }
    std::vector<std::vector<uint32_t>> strokes;
    std::string word;
    while (words >> word) {
        const std::optional<std::vector<uint32_t>> codes = parseStroke(word);
        if (!codes) {
            return "not a stroke: " + word;
        }
        strokes.push_back(*codes);
    }
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (i > 0 && delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        if (const std::optional<std::string> failure = sendStroke(display, fakeInput, strokes[i])) {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "cannot connect to the Wayland display (WAYLAND_DISPLAY)\n";
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.fakeInput == nullptr) {
        std::cerr
            << "the compositor offers no org_kde_kwin_fake_input of version 4 to this client: KWin lists "
               "it only to clients it trusts (KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)\n";
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "wf-e2e", "keys of an end-to-end test");
    if (wl_display_roundtrip(display) < 0) {
        std::cerr << "the compositor refused the fake input\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::optional<std::string> failure = run(display, globals.fakeInput, line);
        if (wl_display_roundtrip(display) < 0) {
            std::cout << "error the compositor closed the connection" << std::endl;
            return 1;
        }
        std::cout << (failure ? "error " + *failure : std::string("ok")) << std::endl;
    }
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
