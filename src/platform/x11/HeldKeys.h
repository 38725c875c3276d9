#pragma once

#include "platform/InputEvent.h"

#include <cstdint>
#include <map>
#include <vector>

namespace wf {

// The keys the user holds down, from the user's own raw events (never ours), and the
// modifier each stands for.
class HeldKeys {
public:
    enum class Role { none, command, control, shift, otherModifier };

    void press(std::uint32_t keycode, Role role);
    void release(std::uint32_t keycode);
    void clear() { m_keys.clear(); }

    bool isHeld(std::uint32_t keycode) const { return m_keys.count(keycode) != 0; }
    // Command, Control and Shift as the held modifiers give.
    ModifierSet modifiers() const;
    // Every held key that is a modifier of any kind.
    std::vector<std::uint32_t> modifierKeycodes() const;

private:
    std::map<std::uint32_t, Role> m_keys;
};

} // namespace wf
