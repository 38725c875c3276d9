/*
 * Simulates posted keystrokes: each key-down goes to the event taps first and then to the text
 * field, and both halves of a stroke are logged in m_posted. postKey() gets down and up as
 * separate calls and merely logs the up, while postText() makes one event and a logged down and up
 * for each grapheme. transcript() folds that log into a short string.
 */
#include "platform/sim/SimKeyEventPoster.h"

#include "platform/InputEvent.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

#include <algorithm>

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
    case Key::forwardDelete:
        return prefix + "⌦";
    default:
        return prefix + "#" + std::to_string(static_cast<int>(key));
    }
}

} // namespace

bool SimKeyEventPoster::postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData)
{
    m_posted.push_back({key, keyDown, modifiers, sourceUserData, {}});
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

bool SimKeyEventPoster::canType(std::string_view text) const
{
    const auto characters = text::graphemes(text);
    // Whole graphemes are compared: with "é" missing, "café" is refused while "cafe" passes.
    return std::none_of(characters.begin(), characters.end(), [this](const std::string& character) {
        return std::find(m_missing.begin(), m_missing.end(), character) != m_missing.end();
    });
}

bool SimKeyEventPoster::postText(std::string_view text, std::int64_t sourceUserData)
{
    // Checked before the first event, so refused text is not left half typed.
    if (!canType(text)) {
        return false;
    }
    for (auto& character : text::graphemes(text)) {
        InputEvent event;
        event.text = text::utf8ToUtf16(character);
        event.sourceUserData = sourceUserData;
        m_taps.deliver(event);
        m_field.receive(event);
        m_posted.push_back({Key::other, true, {}, sourceUserData, character});
        m_posted.push_back({Key::other, false, {}, sourceUserData, std::move(character)});
    }
    return true;
}

std::string SimKeyEventPoster::transcript() const
{
    std::string result;
    std::string previous;
    for (std::size_t i = 0; i < m_posted.size(); ++i) {
        const Posted& event = m_posted[i];
        std::string current = event.text.empty() ? symbol(event.key, event.modifiers) : event.text;
        if (!event.keyDown) {
            // A down directly followed by its matching up is one full stroke: it gets no arrow,
            // and the extra increment skips the up. A down without its up is marked ↓, and an up
            // left on its own ↑.
            current = "↑" + current;
        } else if (i + 1 < m_posted.size() && !m_posted[i + 1].keyDown && m_posted[i + 1].key == event.key &&
                   m_posted[i + 1].modifiers == event.modifiers && m_posted[i + 1].text == event.text) {
            ++i;
        } else {
            current = "↓" + current;
        }
        // Equal neighbours run together and different ones get a space between them: two backspace
        // strokes and then the text "hi" give "⌫⌫ h i".
        if (!result.empty() && current != previous) {
            result += ' ';
        }
        result += current;
        previous = current;
    }
    return result;
}

} // namespace wf
