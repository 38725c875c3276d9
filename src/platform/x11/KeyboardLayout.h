#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace wf {

// The core keyboard's layout and state as libxkbcommon sees them, and the text a key types
// through the locale's compose table.
class KeyboardLayout {
public:
    // None when the server's keyboard cannot be read.
    static std::unique_ptr<KeyboardLayout> create(xcb_connection_t* connection);
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    std::int32_t deviceId() const { return m_deviceId; }

    // Reads the keymap and state again, after the layout changed.
    bool reload();
    void updateMask(std::uint32_t baseMods, std::uint32_t latchedMods, std::uint32_t lockedMods,
                    std::int32_t baseGroup, std::int32_t latchedGroup, std::int32_t lockedGroup);

    // The keysym the key gives in the current state.
    std::uint32_t keysym(std::uint32_t keycode) const;
    // The key's first-level keysym in the active layout.
    std::uint32_t baseKeysym(std::uint32_t keycode) const;
    // The key whose first level in the active layout is the keysym, else in any other layout.
    std::optional<std::uint32_t> keycodeFor(std::uint32_t keysym) const;
    bool repeats(std::uint32_t keycode) const;

    // The text of one key press as UTF-8, through the compose table: a dead key or an
    // unfinished compose sequence types nothing.
    std::string type(std::uint32_t keycode);
    void resetCompose();

    static bool isModifierKeysym(std::uint32_t keysym);

private:
    KeyboardLayout(xcb_connection_t* connection, xkb_context* context, std::int32_t deviceId);
    void loadCompose();

    xcb_connection_t* m_connection;
    xkb_context* m_context;
    std::int32_t m_deviceId;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    xkb_compose_table* m_composeTable = nullptr;
    xkb_compose_state* m_compose = nullptr;
};

} // namespace wf
