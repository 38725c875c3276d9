/*
 * Owns one event tap and sorts what it delivers: key-downs go to onKey unless they carry the
 * synthetic marker, mouse presses and a lost text context go to onReset, and a tap reported as
 * disabled is enabled again.
 */
#include "engine/KeyMonitor.h"

#include "engine/SyntheticMarker.h"

namespace wf {

KeyMonitor::KeyMonitor(EventTapFactory& taps) : m_taps(taps)
{
}

bool KeyMonitor::start()
{
    if (m_tap) {
        return true;
    }
    auto tap = m_taps.createTap(kEventMask, [this](const InputEvent& event) { handle(event); });
    if (!tap) {
        return false;
    }
    // The screen is set before enable(), so the tap already has it when events begin to arrive.
    tap->setScreen(m_screen);
    tap->enable();
    m_tap = std::move(tap);
    return true;
}

void KeyMonitor::setScreen(EventScreen* screen)
{
    m_screen = screen;
    if (m_tap) {
        m_tap->setScreen(screen);
    }
}

void KeyMonitor::handle(const InputEvent& event)
{
    switch (event.type) {
    case EventType::tapDisabledByTimeout:
    case EventType::tapDisabledByUserInput:
        if (m_tap) {
            m_tap->enable();
        }
        return;
    case EventType::keyDown:
        if (event.sourceUserData != kSyntheticMarker && onKey) {
            onKey(event);
        }
        return;
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown:
    // The text around the caret changed unseen, as after a click.
    case EventType::textContextLost:
        if (onReset) {
            onReset();
        }
        return;
    }
}

} // namespace wf
