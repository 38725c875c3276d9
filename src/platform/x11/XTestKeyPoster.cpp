/*
 * Turns named keys and text into XTEST key events in two stages: posting checks that the keys
 * exist in the current layout and queues them, and flushing converts the queue into requests on
 * the session's connection and sends them. Named keys are looked up again when emitted, while text
 * keeps the keycodes found at posting. The modifiers the user holds are lifted before a press and
 * pressed again after its release. The poster remembers those it pressed again, because the XTEST
 * device keeps them down until it is told otherwise, either by a later press here or by the
 * session's report that the user let go.
 */
#include "platform/x11/XTestKeyPoster.h"

#include "platform/InputEvent.h"
#include "platform/x11/KeyboardLayout.h"
#include "platform/x11/X11Session.h"
#include "platform/xkb/KeysymKeys.h"

#include <QList>
#include <QString>

#include <utility>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace wf {

// The session must outlive the poster, which keeps a reference to it. The session has a single
// release hook, so a second poster on the same session would take it over.
XTestKeyPoster::XTestKeyPoster(X11Session& session) : m_session(session)
{
    m_session.onUserKeyRelease = [this](std::uint32_t keycode) { userReleased(keycode); };
}

XTestKeyPoster::~XTestKeyPoster()
{
    // The hook captures this object, so it must not stay behind in the session.
    m_session.onUserKeyRelease = nullptr;
}

bool XTestKeyPoster::postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData)
{
    if (m_session.keyboard() == nullptr || !m_session.hasInputExtensions()) {
        return false;
    }
    // Only presses are checked: a release uses the keycodes recorded at its press, and does
    // nothing if that press never went out.
    if (keyDown && !resolve(key, modifiers)) {
        return false;
    }
    m_lastUserData = sourceUserData;
    // The pace is fixed at posting, so changing the interval later leaves queued presses alone.
    // Releases carry no delay.
    m_queued.push_back(
        {key, keyDown, modifiers, sourceUserData, keyDown ? m_pressIntervalMilliseconds : 0, {}});
    return true;
}

bool XTestKeyPoster::canType(std::string_view text) const
{
    return resolveText(text).has_value();
}

bool XTestKeyPoster::postText(std::string_view text, std::int64_t sourceUserData)
{
    // All or nothing: one character without a key leaves the queue untouched. Empty text resolves
    // to no presses and counts as success.
    auto presses = resolveText(text);
    if (!presses) {
        return false;
    }
    m_lastUserData = sourceUserData;
    for (Press& press : *presses) {
        m_queued.push_back(
            {Key::other, true, {}, sourceUserData, m_pressIntervalMilliseconds, std::move(press)});
    }
    return true;
}

std::optional<std::vector<XTestKeyPoster::Press>> XTestKeyPoster::resolveText(std::string_view text) const
{
    if (m_session.keyboard() == nullptr || !m_session.hasInputExtensions()) {
        return std::nullopt;
    }
    const KeyboardLayout& keyboard = *m_session.keyboard();
    std::vector<Press> presses;
    for (const char32_t scalar :
         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
        const std::uint32_t keysym = xkb_utf32_to_keysym(scalar);
        const auto key = keysym == XKB_KEY_NoSymbol ? std::nullopt : keyboard.keyTyping(keysym);
        if (!key) {
            return std::nullopt;
        }
        Press press{key->keycode, {}};
        for (const std::uint32_t sym : key->modifierKeysyms) {
            const auto modifier = keyboard.keycodeFor(sym);
            if (!modifier) {
                return std::nullopt;
            }
            press.modifiers.push_back(*modifier);
        }
        presses.push_back(std::move(press));
    }
    return presses;
}

void XTestKeyPoster::pressExactly(const Press& press, std::int64_t sourceUserData,
                                  unsigned long delayMilliseconds)
{
    // Exactly these modifiers: whatever the user holds is lifted first.
    for (const std::uint32_t held : m_session.heldKeys().modifierKeycodes()) {
        m_session.fakeKey(held, false, sourceUserData);
        // This release also ends any press we made for the user earlier, so it must not be
        // released a second time.
        m_repressed.erase(held);
    }
    for (const std::uint32_t modifier : press.modifiers) {
        fakePress(modifier, sourceUserData);
    }
    // A key the user still holds, the abbreviation's last one maybe, would take our press as a
    // repeat that the application drops: let it go first.
    if (m_session.heldKeys().isHeld(press.keycode)) {
        m_session.fakeKey(press.keycode, false, sourceUserData);
    }
    // The server spaces paced presses itself, so the batch stays one write with no wait of ours.
    fakePress(press.keycode, sourceUserData, delayMilliseconds);
}

void XTestKeyPoster::tapTyping(const Press& press, std::int64_t sourceUserData,
                               unsigned long delayMilliseconds)
{
    // The level's modifiers, as for a named key.
    pressExactly(press, sourceUserData, delayMilliseconds);
    m_session.fakeKey(press.keycode, false, sourceUserData);
    // Modifiers go up in the reverse of the order they went down: pressed as Control, Shift, they
    // are released as Shift, Control.
    for (auto modifier = press.modifiers.rbegin(); modifier != press.modifiers.rend(); ++modifier) {
        m_session.fakeKey(*modifier, false, sourceUserData);
    }
    // Asked afresh, so a modifier the user has let go of since the press is not pressed again.
    // With Control held, a tap becomes: Control up, the key with its own modifiers down and up,
    // Control down.
    for (const std::uint32_t held : m_session.heldKeys().modifierKeycodes()) {
        fakePress(held, sourceUserData);
        m_repressed.insert(held);
    }
}

void XTestKeyPoster::flush()
{
    emitQueued();
    m_session.flush();
}

void XTestKeyPoster::emitQueued()
{
    // Taken out first: what the user holds may change while the queue is turned into events.
    const std::vector<Queued> queued = std::exchange(m_queued, {});
    for (const Queued& event : queued) {
        // Must be tested first: entries from text also have keyDown set, but their key is only a
        // placeholder.
        if (event.typing) {
            tapTyping(*event.typing, event.sourceUserData, event.delayMilliseconds);
        } else if (event.keyDown) {
            pressKey(event.key, event.modifiers, event.sourceUserData, event.delayMilliseconds);
        } else {
            releaseKey(event.key, event.sourceUserData);
        }
    }
}

void XTestKeyPoster::setPressIntervalSeconds(double seconds)
{
    // Rounds to the nearest millisecond: 0.0026 s gives 3, and anything under half a millisecond
    // gives 0, no pacing. Zero and negative values also turn pacing off.
    m_pressIntervalMilliseconds = seconds > 0 ? static_cast<unsigned long>(seconds * 1000 + 0.5) : 0;
}

std::optional<XTestKeyPoster::Press> XTestKeyPoster::resolve(Key key, ModifierSet modifiers) const
{
    // The caller must have made sure that there is a keyboard, as postKey does before queueing.
    const KeyboardLayout& keyboard = *m_session.keyboard();
    const auto keysym = keysymForKey(key);
    if (!keysym) {
        return std::nullopt;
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
        return std::nullopt;
    }
    press.keycode = *keycode;
    for (const std::uint32_t sym : modifierKeysyms) {
        const auto modifier = keyboard.keycodeFor(sym);
        if (!modifier) {
            return std::nullopt;
        }
        press.modifiers.push_back(*modifier);
    }
    return press;
}

void XTestKeyPoster::pressKey(Key key, ModifierSet modifiers, std::int64_t sourceUserData,
                              unsigned long delayMilliseconds)
{
    // Looked up again because the layout may have changed since posting; a key it no longer has is
    // skipped.
    auto resolved = resolve(key, modifiers);
    if (!resolved) {
        return;
    }
    Press press = std::move(*resolved);
    pressExactly(press, sourceUserData, delayMilliseconds);
    // Keeps the keycodes actually pressed, so the release matches them even if the layout changes
    // in between.
    m_down[key] = std::move(press);
}

void XTestKeyPoster::releaseKey(Key key, std::int64_t sourceUserData)
{
    const auto found = m_down.find(key);
    if (found == m_down.end()) {
        return;
    }
    // Copied because erasing the entry destroys the original.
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
}

void XTestKeyPoster::fakePress(std::uint32_t keycode, std::int64_t sourceUserData,
                               unsigned long delayMilliseconds)
{
    // The XTEST device drops a press of a modifier it believes down: let it go first.
    if (m_repressed.erase(keycode) != 0) {
        m_session.fakeKey(keycode, false, sourceUserData);
    }
    m_session.fakeKey(keycode, true, sourceUserData, delayMilliseconds);
}

void XTestKeyPoster::userReleased(std::uint32_t keycode)
{
    // The user let go of a modifier we pressed again for them: the XTEST device must let go too,
    // or it keeps the modifier down (when the user's release came before our press).
    if (m_repressed.erase(keycode) != 0) {
        // No caller supplies a marker here, so the release carries that of the latest accepted
        // post.
        m_session.fakeKey(keycode, false, m_lastUserData);
        // Sent at once, since no batch may follow. Keys still in our own queue stay there.
        m_session.flush();
    }
}

} // namespace wf
