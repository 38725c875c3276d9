#pragma once

#include "platform/EventTap.h"

#include <cstdint>

namespace wf {

class X11Session;

// The session's raw input events, filtered by the tap's mask. Passive: the server delivers every
// event to its application whatever the tap does.
class X11EventTap final : public EventTap {
public:
    X11EventTap(X11Session& session, std::uint64_t eventMask, EventTapCallback callback);
    ~X11EventTap() override;
    X11EventTap(const X11EventTap&) = delete;
    X11EventTap& operator=(const X11EventTap&) = delete;

    bool listening() const { return m_listening; }
    // Nothing can switch a passive tap off, so there is nothing to switch on again.
    void enable() override {}
    void setPrefilter(EventPrefilter* prefilter) override;

private:
    bool wanted(const InputEvent& event) const;
    void receive(const InputEvent& event);

    X11Session& m_session;
    std::uint64_t m_eventMask;
    EventTapCallback m_callback;
    bool m_listening = false;
};

// Makes taps on the session; none when the server lacks XInput 2.2 or XTEST.
class X11EventTapFactory final : public EventTapFactory {
public:
    explicit X11EventTapFactory(X11Session* session) : m_session(session) {}
    std::unique_ptr<EventTap> createTap(std::uint64_t eventMask, EventTapCallback callback) override;

private:
    X11Session* m_session;
};

} // namespace wf
