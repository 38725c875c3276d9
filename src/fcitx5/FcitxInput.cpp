/*
 * Translates fcitx5's view of a key press and a text field into the plain values the expansion
 * session decides on. The functions keep no state: each answer describes the key or the context as
 * it is at the moment of the call. The classification of a key leans on its text, so outside the
 * keys listed by name a key counts as a character just when it has text to give.
 */
#include "fcitx5/FcitxInput.h"

#include <fcitx-utils/capabilityflags.h>
#include <fcitx-utils/keysym.h>
#include <fcitx/inputpanel.h>
#include <fcitx/surroundingtext.h>

namespace wf::fcitx5 {

im::KeyInput keyInput(const fcitx::Key& key)
{
    // Tested before the held modifiers, so pressing Alt while Ctrl is down is other and not
    // command.
    if (key.isModifier()) {
        return im::KeyInput::other;
    }
    // Shift is left out of this set: Shift+A goes on to the switch and counts as a character,
    // while Ctrl+A stops here as a command.
    if (key.states().testAny(fcitx::KeyStates{fcitx::KeyState::Ctrl, fcitx::KeyState::Alt,
                                              fcitx::KeyState::Super, fcitx::KeyState::Super2,
                                              fcitx::KeyState::Hyper, fcitx::KeyState::Meta})) {
        return im::KeyInput::command;
    }
    switch (key.sym()) {
    case FcitxKey_BackSpace:
        return im::KeyInput::backspace;
    case FcitxKey_Return:
    case FcitxKey_Tab:
    case FcitxKey_ISO_Left_Tab:
    case FcitxKey_Escape:
    case FcitxKey_KP_Enter:
    case FcitxKey_KP_Tab:
    case FcitxKey_Home:
    case FcitxKey_KP_Home:
    case FcitxKey_End:
    case FcitxKey_KP_End:
    case FcitxKey_Page_Up:
    case FcitxKey_KP_Page_Up:
    case FcitxKey_Page_Down:
    case FcitxKey_KP_Page_Down:
    case FcitxKey_Delete:
    case FcitxKey_KP_Delete:
    case FcitxKey_Left:
    case FcitxKey_KP_Left:
    case FcitxKey_Right:
    case FcitxKey_KP_Right:
    case FcitxKey_Up:
    case FcitxKey_KP_Up:
    case FcitxKey_Down:
    case FcitxKey_KP_Down:
        return im::KeyInput::lineOrNavigation;
    default:
        return keyText(key).empty() ? im::KeyInput::other : im::KeyInput::character;
    }
}

std::string keyText(const fcitx::Key& key)
{
    return fcitx::Key::keySymToUTF8(key.sym());
}

im::FieldState fieldState(fcitx::InputContext& context)
{
    im::FieldState field;
    const auto capabilities = context.capabilityFlags();
    const auto& surrounding = context.surroundingText();
    // The capability alone is not enough: without a valid text from the client, the text, cursor
    // and anchor keep their defaults.
    field.hasSurroundingText =
        capabilities.test(fcitx::CapabilityFlag::SurroundingText) && surrounding.isValid();
    if (field.hasSurroundingText) {
        field.surroundingText = surrounding.text();
        field.cursor = surrounding.cursor();
        field.anchor = surrounding.anchor();
    }
    field.preeditOpen =
        !context.inputPanel().preedit().empty() || !context.inputPanel().clientPreedit().empty();
    field.secret = capabilities.testAny(fcitx::CapabilityFlag::PasswordOrSensitive);
    field.terminal = capabilities.test(fcitx::CapabilityFlag::Terminal);
    return field;
}

} // namespace wf::fcitx5
