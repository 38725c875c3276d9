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

std::uint64_t HeldKeys::flags() const
{
    std::uint64_t flags = 0;
    for (const auto& [keycode, role] : m_keys) {
        switch (role) {
        case Role::command:
            flags |= kEventFlagMaskCommand;
            break;
        case Role::control:
            flags |= kEventFlagMaskControl;
            break;
        case Role::shift:
            flags |= kEventFlagMaskShift;
            break;
        case Role::none:
        case Role::otherModifier:
            break;
        }
    }
    return flags;
}

std::vector<std::uint32_t> HeldKeys::modifierKeycodes() const
{
    std::vector<std::uint32_t> keycodes;
    for (const auto& [keycode, role] : m_keys) {
        if (role != Role::none) {
            keycodes.push_back(keycode);
        }
    }
    return keycodes;
}

} // namespace wf
