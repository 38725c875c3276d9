/*
 * Sends a button press to the taps alone; the text field is not involved.
 */
#include "platform/sim/SimMouse.h"

namespace wf {

void SimMouse::press(EventType button)
{
    InputEvent event;
    event.type = button;
    m_taps.deliver(event);
}

} // namespace wf
