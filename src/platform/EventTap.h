#pragma once

#include "platform/EventPrefilter.h"
#include "platform/InputEvent.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace wf {

using EventTapCallback = std::function<void(const InputEvent&)>;

// A system-wide, passive tap: every event reaches its application unchanged.
class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void enable() = 0;
    // Taps that call back on the main thread as the events come have no use for a prefilter.
    virtual void setPrefilter(EventPrefilter* /*prefilter*/) {}
};

// Makes taps on the main thread; gives none when the platform refuses (no input access).
class EventTapFactory {
public:
    virtual ~EventTapFactory() = default;
    virtual std::unique_ptr<EventTap> createTap(std::uint64_t eventMask, EventTapCallback callback) = 0;
};

} // namespace wf
