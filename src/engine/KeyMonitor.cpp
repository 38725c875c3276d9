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
    tap->setPrefilter(m_prefilter);
    tap->enable();
    m_tap = std::move(tap);
    return true;
}

void KeyMonitor::setPrefilter(EventPrefilter* prefilter)
{
    m_prefilter = prefilter;
    if (m_tap) {
        m_tap->setPrefilter(prefilter);
    }
}

void KeyMonitor::handle(const InputEvent& event)
{
    switch (event.type) {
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
