#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wf {

// What each key gives in the keyboard's present state when no compose sequence is under way: a
// typed key is then one look-up instead of a walk through the keymap and the compose table,
// whose memory is cold again by the next key. Exact, as long as it is emptied whenever the
// state or the layout changes: a key that typed text from an idle compose state always types
// that same text and leaves the compose state idle.
class KeyTextCache {
public:
    struct Key {
        std::uint32_t keysym = 0;
        std::u16string text;
        bool repeats = false;
    };

    void clear();
    // None when the key has not been typed since the last clear.
    const Key* find(std::uint32_t keycode) const;
    void store(std::uint32_t keycode, Key key);

private:
    static constexpr std::size_t kKeycodes = 256;
    struct Slot {
        bool known = false;
        Key key;
    };
    std::array<Slot, kKeycodes> m_slots;
};

} // namespace wf
