#pragma once

#include "platform/KeyEventPoster.h"
#include "platform/x11/PasteChord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace wf {

class X11Session;

// Posts key events through XTEST on the session's connection. A press carries exactly its
// flags: modifiers the user holds are lifted around it. Command-V becomes the focused window's
// paste chord. Nothing is posted while another client holds the keyboard.
class XTestKeyPoster final : public KeyEventPoster {
public:
    // beforePrimaryPaste runs before a Shift+Insert paste, to put the clipboard's text on the
    // primary selection, the only one such terminals paste.
    XTestKeyPoster(X11Session& session, std::function<void()> beforePrimaryPaste);
    ~XTestKeyPoster() override;
    XTestKeyPoster(const XTestKeyPoster&) = delete;
    XTestKeyPoster& operator=(const XTestKeyPoster&) = delete;

    bool postKey(std::int64_t virtualKeyCode, bool keyDown, std::uint64_t flags,
                 std::int64_t sourceUserData) override;

    // The chord a paste gets in the window that has the focus now.
    PasteChord pasteChordForFocusedWindow();

private:
    struct Press {
        std::uint32_t keycode = 0;
        std::vector<std::uint32_t> modifiers;
    };
    bool pressKey(std::int64_t virtualKeyCode, std::uint64_t flags, std::int64_t sourceUserData);
    bool releaseKey(std::int64_t virtualKeyCode, std::int64_t sourceUserData);
    void fakePress(std::uint32_t keycode, std::int64_t sourceUserData);
    void userReleased(std::uint32_t keycode);

    X11Session& m_session;
    std::function<void()> m_beforePrimaryPaste;
    std::map<std::int64_t, Press> m_down;
    // The user's modifiers pressed again through XTEST, which the XTEST device holds down
    // until it is told to release them.
    std::set<std::uint32_t> m_repressed;
    std::int64_t m_lastUserData = 0;
};

} // namespace wf
