#include "platform/sim/SimKeyEventPoster.h"

#include "platform/InputEvent.h"

namespace wf {

namespace {

std::string symbol(Key key, ModifierSet modifiers)
{
    std::string prefix;
    if (modifiers.has(Modifier::control)) {
        prefix += "⌃";
    }
    if (modifiers.has(Modifier::shift)) {
        prefix += "⇧";
    }
    if (modifiers.has(Modifier::command)) {
        prefix += "⌘";
    }
    switch (key) {
    case Key::backspace:
        return prefix + "⌫";
    case Key::leftArrow:
        return prefix + "←";
    case Key::rightArrow:
        return prefix + "→";
    case Key::v:
        return prefix + "V";
    case Key::insert:
        return prefix + "Ins";
    default:
        return prefix + "#" + std::to_string(static_cast<int>(key));
    }
}

} // namespace

bool SimKeyEventPoster::postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData)
{
    m_posted.push_back({key, keyDown, modifiers, sourceUserData});
    if (keyDown) {
        InputEvent event;
        event.type = EventType::keyDown;
        event.modifiers = modifiers;
        event.key = key;
        event.sourceUserData = sourceUserData;
        if (key == Key::v) {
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
        std::string current = symbol(event.key, event.modifiers);
        if (!event.keyDown) {
            current = "↑" + current;
        } else if (i + 1 < m_posted.size() && !m_posted[i + 1].keyDown && m_posted[i + 1].key == event.key &&
                   m_posted[i + 1].modifiers == event.modifiers) {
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
