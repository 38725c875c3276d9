#pragma once

#include "platform/InputEvent.h"

namespace wf {

// The keys that make an application paste, and which selection it pastes from.
struct PasteChord {
    ModifierSet modifiers;
    Key key = Key::v;
    // The application pastes only the primary selection: the text must be put there too.
    bool fromPrimarySelection = false;
    // The application drops keys that arrive in one burst: the erasing keys are spaced this far.
    double pressIntervalSeconds = 0;
    // The application may run, re-wrap or indent pasted lines (a terminal, a code editor): what
    // went in over several lines cannot be taken back by keys.
    bool reshapesLines = false;

    bool operator==(const PasteChord&) const = default;
};

// Knows which chord pastes into the application that has the focus now.
class PasteChordSource {
public:
    virtual ~PasteChordSource() = default;
    virtual PasteChord chordForFocusedApplication() = 0;
};

} // namespace wf
