#pragma once

#include "platform/KeyEventPoster.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace wf {

class X11Session;

// Posts key events through XTEST on the session's connection. A press carries exactly its
// modifiers: those the user holds are lifted around it. Nothing is posted while another client
// holds the keyboard.
class XTestKeyPoster final : public KeyEventPoster {
public:
    explicit XTestKeyPoster(X11Session& session);
    ~XTestKeyPoster() override;
    XTestKeyPoster(const XTestKeyPoster&) = delete;
    XTestKeyPoster& operator=(const XTestKeyPoster&) = delete;

    bool postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData) override;

private:
    struct Press {
        std::uint32_t keycode = 0;
        std::vector<std::uint32_t> modifiers;
    };
    bool pressKey(Key key, ModifierSet modifiers, std::int64_t sourceUserData);
    bool releaseKey(Key key, std::int64_t sourceUserData);
    void fakePress(std::uint32_t keycode, std::int64_t sourceUserData);
    void userReleased(std::uint32_t keycode);

    X11Session& m_session;
    std::map<Key, Press> m_down;
    // The user's modifiers pressed again through XTEST, which the XTEST device holds down
    // until it is told to release them.
    std::set<std::uint32_t> m_repressed;
    std::int64_t m_lastUserData = 0;
};

} // namespace wf
