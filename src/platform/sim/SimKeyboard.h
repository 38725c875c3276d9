#pragma once

#include "platform/InputEvent.h"
#include "platform/sim/SimEventTapFactory.h"
#include "platform/sim/SimTextField.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wf {

// The user's keyboard: every key-down passes the taps first, then reaches the text field.
class SimKeyboard {
public:
    SimKeyboard(SimEventTapFactory& taps, SimTextField& field) : m_taps(taps), m_field(field) {}

    // One key per character; a space is the space bar, a line feed or carriage return is Return,
    // a tab is Tab.
    void type(std::string_view utf8, ModifierSet modifiers = {});
    // A named key (Return, the arrows, Backspace, ...) with the text the layout gives it.
    void press(Key key, ModifierSet modifiers = {});
    // A key that types this exact text, none for a dead key.
    void pressWithText(std::u16string text, ModifierSet modifiers = {});

private:
    void send(const InputEvent& event);

    SimEventTapFactory& m_taps;
    SimTextField& m_field;
};

} // namespace wf
