#pragma once

#include "platform/InputEvent.h"
#include "platform/Pasteboard.h"

#include <cstddef>
#include <string>

namespace wf {

// The focused text field of the frontmost application: a text and a caret, edited by key-downs.
class SimTextField {
public:
    explicit SimTextField(Pasteboard& pasteboard) : m_pasteboard(pasteboard) {}

    // The text with "|" where the caret stands.
    std::string textWithCaret() const;
    void setText(std::string text);

    // Backspace erases the character before the caret, Delete the one after it, Command-V pastes the
    // clipboard's plain text, Left and Right move the caret; other keys with Command or Control, and the
    // other navigation keys, change nothing; any other key inserts its text.
    void receive(const InputEvent& event);

private:
    void insert(const std::string& text);
    std::size_t previousBoundary() const;
    std::size_t nextBoundary() const;

    Pasteboard& m_pasteboard;
    std::string m_text;
    // A byte offset on a character boundary.
    std::size_t m_caret = 0;
};

} // namespace wf
