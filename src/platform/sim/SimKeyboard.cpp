#include "platform/sim/SimKeyboard.h"

#include "text/Graphemes.h"
#include "text/Utf.h"

#include <utility>

namespace wf {

namespace {

std::u16string namedKeyText(std::int64_t keyCode)
{
    switch (keyCode) {
    case keycode::kReturn:
    case keycode::kKeypadEnter:
        return u"\r";
    case keycode::kTab:
        return u"\t";
    case keycode::kSpace:
        return u" ";
    case keycode::kBackspace:
        return u"\b";
    case keycode::kEscape:
        return u"\x1b";
    case keycode::kForwardDelete:
        return u"\x7f";
    default:
        return {};
    }
}

std::int64_t keyCodeFor(const std::string& character)
{
    if (character == " ") {
        return keycode::kSpace;
    }
    if (character == "\n" || character == "\r" || character == "\r\n") {
        return keycode::kReturn;
    }
    if (character == "\t") {
        return keycode::kTab;
    }
    if (character == "v" || character == "V") {
        return keycode::kV;
    }
    return keycode::kOther;
}

} // namespace

void SimKeyboard::type(std::string_view utf8, std::uint64_t flags)
{
    for (const auto& character : text::graphemes(utf8)) {
        InputEvent event;
        event.flags = flags;
        event.keyCode = keyCodeFor(character);
        event.text = event.keyCode == keycode::kReturn ? u"\r" : text::utf8ToUtf16(character);
        send(event);
    }
}

void SimKeyboard::press(std::int64_t keyCode, std::uint64_t flags)
{
    InputEvent event;
    event.flags = flags;
    event.keyCode = keyCode;
    event.text = namedKeyText(keyCode);
    send(event);
}

void SimKeyboard::pressWithText(std::u16string text, std::uint64_t flags)
{
    InputEvent event;
    event.flags = flags;
    event.text = std::move(text);
    send(event);
}

void SimKeyboard::send(const InputEvent& event)
{
    m_taps.deliver(event);
    m_field.receive(event);
}

} // namespace wf
