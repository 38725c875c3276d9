#include "platform/x11/XTestKeyPoster.h"

#include "platform/InputEvent.h"
#include "platform/x11/KeyboardLayout.h"
#include "platform/x11/X11Session.h"
#include "platform/xkb/KeysymKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace wf {

XTestKeyPoster::XTestKeyPoster(X11Session& session) : m_session(session)
{
    m_session.onUserKeyRelease = [this](std::uint32_t keycode) { userReleased(keycode); };
}

XTestKeyPoster::~XTestKeyPoster()
{
    m_session.onUserKeyRelease = nullptr;
}

bool XTestKeyPoster::postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData)
{
    if (m_session.keyboard() == nullptr || !m_session.hasInputExtensions()) {
        return false;
    }
    m_lastUserData = sourceUserData;
    const bool posted = keyDown ? pressKey(key, modifiers, sourceUserData) : releaseKey(key, sourceUserData);
    m_session.flush();
    return posted;
}

bool XTestKeyPoster::pressKey(Key key, ModifierSet modifiers, std::int64_t sourceUserData)
{
    // What is typed into a screen locker or a password prompt is not ours to change.
    if (m_session.foreignKeyboardGrab()) {
        return false;
    }
    const KeyboardLayout& keyboard = *m_session.keyboard();
    const auto keysym = keysymForKey(key);
    if (!keysym) {
        return false;
    }
    std::vector<std::uint32_t> modifierKeysyms;
    if (modifiers.has(Modifier::control)) {
        modifierKeysyms.push_back(XKB_KEY_Control_L);
    }
    if (modifiers.has(Modifier::command)) {
        modifierKeysyms.push_back(XKB_KEY_Super_L);
    }
    if (modifiers.has(Modifier::shift)) {
        modifierKeysyms.push_back(XKB_KEY_Shift_L);
    }

    Press press;
    const auto keycode = keyboard.keycodeFor(*keysym);
    if (!keycode) {
        return false;
    }
    press.keycode = *keycode;
    for (const std::uint32_t sym : modifierKeysyms) {
        const auto modifier = keyboard.keycodeFor(sym);
        if (!modifier) {
            return false;
        }
        press.modifiers.push_back(*modifier);
    }

    // Exactly these modifiers: whatever the user holds is lifted first.
    for (const std::uint32_t held : m_session.heldKeys().modifierKeycodes()) {
        m_session.fakeKey(held, false, sourceUserData);
        m_repressed.erase(held);
    }
    for (const std::uint32_t modifier : press.modifiers) {
        fakePress(modifier, sourceUserData);
    }
    fakePress(press.keycode, sourceUserData);
    m_down[key] = std::move(press);
    return true;
}

bool XTestKeyPoster::releaseKey(Key key, std::int64_t sourceUserData)
{
    // A key that went down is always let up, even into a grab that began meanwhile.
    const auto found = m_down.find(key);
    if (found == m_down.end()) {
        return false;
    }
    const Press press = found->second;
    m_down.erase(found);
    m_session.fakeKey(press.keycode, false, sourceUserData);
    for (auto modifier = press.modifiers.rbegin(); modifier != press.modifiers.rend(); ++modifier) {
        m_session.fakeKey(*modifier, false, sourceUserData);
    }
    for (const std::uint32_t held : m_session.heldKeys().modifierKeycodes()) {
        fakePress(held, sourceUserData);
        m_repressed.insert(held);
    }
    return true;
}

void XTestKeyPoster::fakePress(std::uint32_t keycode, std::int64_t sourceUserData)
{
    // The XTEST device drops a press of a modifier it believes down: let it go first.
    if (m_repressed.erase(keycode) != 0) {
        m_session.fakeKey(keycode, false, sourceUserData);
    }
    m_session.fakeKey(keycode, true, sourceUserData);
}

void XTestKeyPoster::userReleased(std::uint32_t keycode)
{
    // The user let go of a modifier we pressed again for them: the XTEST device must let go too,
    // or it keeps the modifier down (when the user's release came before our press).
    if (m_repressed.erase(keycode) != 0) {
        m_session.fakeKey(keycode, false, m_lastUserData);
        m_session.flush();
    }
}

} // namespace wf
