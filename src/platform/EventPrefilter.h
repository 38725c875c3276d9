#pragma once

#include "platform/InputEvent.h"

namespace wf {

// Decides, on the thread that reads a tap's events, which of them the main thread must see: the
// rest it takes in itself, so an ordinary key never wakes the main thread.
class EventPrefilter {
public:
    virtual ~EventPrefilter() = default;
    // For each event in order, before the tap's callback: false when the prefilter has taken the
    // event's whole effect; true when the callback must get it, in order with every event given.
    virtual bool mustDeliver(const InputEvent& event) = 0;
    // On the main thread, while no event waits for the callback and none is being prefiltered.
    virtual void caughtUp() = 0;
};

} // namespace wf
