/*
 * Keeps a map from pressed keycode to role and works out the modifier state from it on demand.
 * Since every key has its own entry, releasing one of two Shift keys leaves Shift set while the
 * other is still held.
 */
#include "platform/x11/HeldKeys.h"

#include "platform/InputEvent.h"

namespace wf {

void HeldKeys::press(std::uint32_t keycode, Role role)
{
    m_keys[keycode] = role;
}

void HeldKeys::release(std::uint32_t keycode)
{
    m_keys.erase(keycode);
}

ModifierSet HeldKeys::modifiers() const
{
    ModifierSet modifiers;
    for (const auto& [keycode, role] : m_keys) {
        switch (role) {
        case Role::command:
            modifiers |= Modifier::command;
            break;
        case Role::control:
            modifiers |= Modifier::control;
            break;
        case Role::shift:
            modifiers |= Modifier::shift;
            break;
        case Role::none:
        case Role::otherModifier:
            break;
        }
    }
    return modifiers;
}

std::vector<std::uint32_t> HeldKeys::modifierKeycodes() const
{
    std::vector<std::uint32_t> keycodes;
    for (const auto& [keycode, role] : m_keys) {
        // Keys with the role otherModifier are included here, although modifiers() passes over
        // them.
        if (role != Role::none) {
            keycodes.push_back(keycode);
        }
    }
    return keycodes;
}

} // namespace wf
