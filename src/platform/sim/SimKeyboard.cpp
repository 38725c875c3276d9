/*
 * Builds key events from text, named keys or exact text, and sends each one through the taps
 * before the field receives it. The event type is left at its default in all three cases. Taps
 * therefore see a key before the field changes, and the field receives it whatever they do.
 */
#include "platform/sim/SimKeyboard.h"

#include "text/Graphemes.h"
#include "text/Utf.h"

#include <utility>

namespace wf {

namespace {

std::u16string namedKeyText(Key key)
{
    switch (key) {
    case Key::returnKey:
    case Key::keypadEnter:
        return u"\r";
    case Key::tab:
        return u"\t";
    case Key::space:
        return u" ";
    case Key::backspace:
        return u"\b";
    case Key::escape:
        return u"\x1b";
    case Key::forwardDelete:
        return u"\x7f";
    default:
        // Keys without an entry, such as the arrows or V, carry no text when pressed by name.
        return {};
    }
}

Key keyFor(const std::string& character)
{
    if (character == " ") {
        return Key::space;
    }
    // A carriage return with line feed is a single grapheme, so it makes one Return press, not
    // two.
    if (character == "\n" || character == "\r" || character == "\r\n") {
        return Key::returnKey;
    }
    if (character == "\t") {
        return Key::tab;
    }
    // Both cases map to the same key. The text keeps its case, and no shift is added for a
    // capital.
    if (character == "v" || character == "V") {
        return Key::v;
    }
    return Key::other;
}

} // namespace

void SimKeyboard::type(std::string_view utf8, ModifierSet modifiers)
{
    for (const auto& character : text::graphemes(utf8)) {
        InputEvent event;
        event.modifiers = modifiers;
        event.key = keyFor(character);
        // Return carries "\r" even when the source text had "\n".
        event.text = event.key == Key::returnKey ? u"\r" : text::utf8ToUtf16(character);
        send(event);
    }
}

void SimKeyboard::press(Key key, ModifierSet modifiers)
{
    InputEvent event;
    event.modifiers = modifiers;
    event.key = key;
    event.text = namedKeyText(key);
    send(event);
}

void SimKeyboard::pressWithText(std::u16string text, ModifierSet modifiers)
{
    // The key stays at its default, so only the text identifies this press.
    InputEvent event;
    event.modifiers = modifiers;
    event.text = std::move(text);
    send(event);
}

void SimKeyboard::send(const InputEvent& event)
{
    m_taps.deliver(event);
    m_field.receive(event);
}

} // namespace wf
