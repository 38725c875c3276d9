#pragma once

#include "platform/PasteChord.h"

namespace wf {

// The frontmost application pastes with the chord the test gives it; Command-V at first.
class SimPasteChordSource : public PasteChordSource {
public:
    PasteChord chordForFocusedApplication() override { return chord; }

    PasteChord chord{Modifier::command, Key::v, false};
};

} // namespace wf
