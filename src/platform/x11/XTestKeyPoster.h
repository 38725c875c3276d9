#pragma once

#include "platform/KeyEventPoster.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace wf {

class X11Session;

// Posts key events through XTEST on the session's connection, kept until flush so a run of keys
// reaches the server as one batch, and questions to the server meanwhile do not send it early. A press
// carries exactly its modifiers: those the user holds are lifted around it.
class XTestKeyPoster final : public KeyEventPoster {
public:
    explicit XTestKeyPoster(X11Session& session);
    ~XTestKeyPoster() override;
    XTestKeyPoster(const XTestKeyPoster&) = delete;
    XTestKeyPoster& operator=(const XTestKeyPoster&) = delete;

    bool postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData) override;
    bool canType(std::string_view text) const override;
    bool postText(std::string_view text, std::int64_t sourceUserData) override;
    void flush() override;
    // Turns what was posted into requests on the session's connection, not sent yet: a request
    // made next goes out in the same batch.
    void emitQueued();
    void discard() override { m_queued.clear(); }
    void setPressIntervalSeconds(double seconds) override;

private:
    struct Press {
        std::uint32_t keycode = 0;
        std::vector<std::uint32_t> modifiers;
    };
    struct Queued {
        Key key = Key::other;
        bool keyDown = false;
        ModifierSet modifiers;
        std::int64_t sourceUserData = 0;
        unsigned long delayMilliseconds = 0;
        // A character's key, pressed and released at once.
        std::optional<Press> typing;
    };
    std::optional<Press> resolve(Key key, ModifierSet modifiers) const;
    // The keys that type the text, one per scalar; none when one has no key.
    std::optional<std::vector<Press>> resolveText(std::string_view text) const;
    // Down with exactly its modifiers; the caller lets it go.
    void pressExactly(const Press& press, std::int64_t sourceUserData, unsigned long delayMilliseconds);
    void tapTyping(const Press& press, std::int64_t sourceUserData, unsigned long delayMilliseconds);
    void pressKey(Key key, ModifierSet modifiers, std::int64_t sourceUserData,
                  unsigned long delayMilliseconds);
    void releaseKey(Key key, std::int64_t sourceUserData);
    void fakePress(std::uint32_t keycode, std::int64_t sourceUserData, unsigned long delayMilliseconds = 0);
    void userReleased(std::uint32_t keycode);

    X11Session& m_session;
    std::map<Key, Press> m_down;
    // The user's modifiers pressed again through XTEST, which the XTEST device holds down
    // until it is told to release them.
    std::set<std::uint32_t> m_repressed;
    std::int64_t m_lastUserData = 0;
    unsigned long m_pressIntervalMilliseconds = 0;
    std::vector<Queued> m_queued;
};

} // namespace wf
