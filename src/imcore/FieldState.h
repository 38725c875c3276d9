#pragma once

#include <cstdint>
#include <string>

namespace wf::im {

// What the input-method framework tells of the focused text field at one moment.
struct FieldState {
    // The app reports the text around the caret (surrounding text); without it only typed keys count.
    bool hasSurroundingText = false;
    std::string surroundingText;
    // Caret and selection anchor, in Unicode scalars from the start of surroundingText.
    std::uint32_t cursor = 0;
    std::uint32_t anchor = 0;
    // A composition of the user's input method is open: its keys are not ours to touch.
    bool preeditOpen = false;
    // The field's purpose is password or PIN, or the framework flags it password or sensitive.
    bool secret = false;
    // The field is a terminal's: what the input method commits goes to the program in it as bytes.
    bool terminal = false;
};

} // namespace wf::im
