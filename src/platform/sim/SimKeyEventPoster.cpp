#include "platform/sim/SimKeyEventPoster.h"

#include "platform/InputEvent.h"

namespace wf {

namespace {

std::string symbol(std::int64_t keyCode, std::uint64_t flags)
{
    std::string modifiers;
    if ((flags & kEventFlagMaskControl) != 0) {
        modifiers += "⌃";
    }
    if ((flags & kEventFlagMaskShift) != 0) {
        modifiers += "⇧";
    }
    if ((flags & kEventFlagMaskCommand) != 0) {
        modifiers += "⌘";
    }
    switch (keyCode) {
    case keycode::kBackspace:
        return modifiers + "⌫";
    case keycode::kLeftArrow:
        return modifiers + "←";
    case keycode::kRightArrow:
        return modifiers + "→";
    case keycode::kV:
        return modifiers + "V";
    default:
        return modifiers + "#" + std::to_string(keyCode);
    }
}

} // namespace

bool SimKeyEventPoster::postKey(std::int64_t virtualKeyCode, bool keyDown, std::uint64_t flags,
                                std::int64_t sourceUserData)
{
    m_posted.push_back({virtualKeyCode, keyDown, flags, sourceUserData});
    if (keyDown) {
        InputEvent event;
        event.type = EventType::keyDown;
        event.flags = flags;
        event.keyCode = virtualKeyCode;
        event.sourceUserData = sourceUserData;
        if (virtualKeyCode == keycode::kV) {
            event.text = u"v";
        }
        m_taps.deliver(event);
        m_field.receive(event);
    }
    return true;
}

std::string SimKeyEventPoster::transcript() const
{
    std::string result;
    std::string previous;
    for (std::size_t i = 0; i < m_posted.size(); ++i) {
        const Posted& event = m_posted[i];
        std::string current = symbol(event.virtualKeyCode, event.flags);
        if (!event.keyDown) {
            current = "↑" + current;
        } else if (i + 1 < m_posted.size() && !m_posted[i + 1].keyDown &&
                   m_posted[i + 1].virtualKeyCode == event.virtualKeyCode &&
                   m_posted[i + 1].flags == event.flags) {
            ++i;
        } else {
            current = "↓" + current;
        }
        if (!result.empty() && current != previous) {
            result += ' ';
        }
        result += current;
        previous = current;
    }
    return result;
}

} // namespace wf
