#pragma once

#include "platform/InputEvent.h"
#include "platform/sim/SimEventTapFactory.h"

namespace wf {

// The user's mouse: button presses go through the taps.
class SimMouse {
public:
    explicit SimMouse(SimEventTapFactory& taps) : m_taps(taps) {}

    // One of the three mouse-down types.
    void press(EventType button = EventType::leftMouseDown);

private:
    SimEventTapFactory& m_taps;
};

} // namespace wf
