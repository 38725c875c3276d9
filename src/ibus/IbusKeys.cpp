/*
 * Sorts an IBus key event into the kinds the core works with and gets the text a key types. The
 * order of the tests decides the kind.
 */
#include "ibus/IbusKeys.h"

#include "platform/InputEvent.h"
#include "platform/xkb/KeysymKeys.h"
#include "platform/xkb/XkbKeyboard.h"

#include <ibus.h>

namespace wf::ibus {

im::KeyInput keyInput(std::uint32_t keyval, std::uint32_t state)
{
    // Tested before the masks: pressing Shift while Control is held is still just a modifier, not
    // a command.
    if (XkbKeyboard::isModifierKeysym(keyval)) {
        return im::KeyInput::other;
    }
    constexpr std::uint32_t kCommandMasks = IBUS_CONTROL_MASK | IBUS_MOD1_MASK | IBUS_MOD4_MASK |
                                            IBUS_SUPER_MASK | IBUS_HYPER_MASK | IBUS_META_MASK;
    // Shift is not in the mask, so capitals stay characters.
    if (state & kCommandMasks) {
        return im::KeyInput::command;
    }
    const Key key = keyForKeysym(keyval);
    if (key == Key::backspace) {
        return im::KeyInput::backspace;
    }
    if (isNavigationOrLineKey(key)) {
        return im::KeyInput::lineOrNavigation;
    }
    return keyText(keyval).empty() ? im::KeyInput::other : im::KeyInput::character;
}

std::string keyText(std::uint32_t keyval)
{
    const gunichar character = ibus_keyval_to_unicode(keyval);
    if (character == 0 || g_unichar_iscntrl(character) || !g_unichar_validate(character)) {
        return {};
    }
    // g_unichar_to_utf8 writes at most 6 bytes and no terminating null, hence the explicit length.
    char utf8[6];
    return std::string(utf8, static_cast<std::size_t>(g_unichar_to_utf8(character, utf8)));
}

} // namespace wf::ibus
