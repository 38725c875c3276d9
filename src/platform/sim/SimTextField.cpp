#include "platform/sim/SimTextField.h"

#include "text/Graphemes.h"
#include "text/Utf.h"

#include <utility>

namespace wf {

std::string SimTextField::textWithCaret() const
{
    const std::string_view text(m_text);
    return std::string(text.substr(0, m_caret)) + "|" + std::string(text.substr(m_caret));
}

void SimTextField::setText(std::string text)
{
    m_text = std::move(text);
    m_caret = m_text.size();
}

void SimTextField::receive(const InputEvent& event)
{
    if (event.type != EventType::keyDown) {
        return;
    }
    if (event.modifiers.hasAnyOf(Modifier::command | Modifier::control)) {
        if (event.modifiers.has(Modifier::command) && event.key == Key::v) {
            insert(m_pasteboard.string(kPlainTextType).value_or(""));
        }
        return;
    }
    switch (event.key) {
    case Key::backspace: {
        const std::size_t start = previousBoundary();
        m_text.erase(start, m_caret - start);
        m_caret = start;
        return;
    }
    case Key::leftArrow:
        m_caret = previousBoundary();
        return;
    case Key::rightArrow:
        m_caret = nextBoundary();
        return;
    case Key::forwardDelete:
        m_text.erase(m_caret, nextBoundary() - m_caret);
        return;
    default:
        // A single line: the other navigation and line keys change nothing here.
        if (!isNavigationOrLineKey(event.key)) {
            insert(text::utf16ToUtf8(event.text));
        }
        return;
    }
}

void SimTextField::insert(const std::string& text)
{
    m_text.insert(m_caret, text);
    m_caret += text.size();
}

std::size_t SimTextField::previousBoundary() const
{
    const auto before = text::graphemes(std::string_view(m_text).substr(0, m_caret));
    // With "aé" and the caret at 3, the last grapheme is 2 bytes long and the result is 1.
    return before.empty() ? 0 : m_caret - before.back().size();
}

std::size_t SimTextField::nextBoundary() const
{
    const auto after = text::graphemes(std::string_view(m_text).substr(m_caret));
    return after.empty() ? m_caret : m_caret + after.front().size();
}

} // namespace wf
