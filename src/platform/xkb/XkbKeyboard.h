#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace wf {

// A keyboard's layout and state as libxkbcommon sees them, and the text a key types through
// the locale's compose table. Where the keymap comes from (an X server, a named layout) is the
// caller's business.
class XkbKeyboard {
public:
    // Takes a reference to the context.
    explicit XkbKeyboard(xkb_context* context);
    virtual ~XkbKeyboard();
    XkbKeyboard(const XkbKeyboard&) = delete;
    XkbKeyboard& operator=(const XkbKeyboard&) = delete;

    // Takes both over; the compose sequence in progress is dropped.
    void setKeymap(xkb_keymap* keymap, xkb_state* state);
    bool hasKeymap() const { return m_keymap != nullptr; }
    void updateMask(std::uint32_t baseMods, std::uint32_t latchedMods, std::uint32_t lockedMods,
                    std::int32_t baseGroup, std::int32_t latchedGroup, std::int32_t lockedGroup);

    // The keysym the key gives in the current state.
    std::uint32_t keysym(std::uint32_t keycode) const;
    // The key's first-level keysym in the active layout.
    std::uint32_t baseKeysym(std::uint32_t keycode) const;
    // The key whose first level in the active layout is the keysym, else in any other layout.
    std::optional<std::uint32_t> keycodeFor(std::uint32_t keysym) const;
    bool repeats(std::uint32_t keycode) const;
    // A key of the active layout that types the keysym, with the modifier keysyms (Shift_L,
    // ISO_Level3_Shift) its level needs under the locks in effect now (Caps Lock among them).
    struct TypingKey {
        std::uint32_t keycode = 0;
        std::vector<std::uint32_t> modifierKeysyms;
    };
    std::optional<TypingKey> keyTyping(std::uint32_t keysym) const;

    // The text of one key press as UTF-8, through the compose table: a dead key or an
    // unfinished compose sequence types nothing.
    std::string type(std::uint32_t keycode);
    void resetCompose();

    static bool isModifierKeysym(std::uint32_t keysym);

protected:
    xkb_context* context() const { return m_context; }

private:
    void loadCompose();

    xkb_context* m_context;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    xkb_compose_table* m_composeTable = nullptr;
    xkb_compose_state* m_compose = nullptr;
};

} // namespace wf
