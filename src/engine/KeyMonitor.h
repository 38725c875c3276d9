#pragma once

#include "platform/EventTap.h"
#include "platform/InputEvent.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace wf {

// Watches key-downs and mouse-button presses system-wide and hands them to two hooks.
class KeyMonitor {
public:
    static constexpr std::uint64_t kEventMask =
        eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::leftMouseDown) |
        eventMaskBit(EventType::rightMouseDown) | eventMaskBit(EventType::otherMouseDown);

    explicit KeyMonitor(EventTapFactory& taps);

    bool isRunning() const { return m_tap != nullptr; }
    bool start();
    // Given to every tap the monitor makes: it may take ordinary events in on the tap's thread.
    void setPrefilter(EventPrefilter* prefilter);

    std::function<void(const InputEvent&)> onKey;
    std::function<void()> onReset;

private:
    void handle(const InputEvent& event);

    EventTapFactory& m_taps;
    std::unique_ptr<EventTap> m_tap;
    EventPrefilter* m_prefilter = nullptr;
};

} // namespace wf
