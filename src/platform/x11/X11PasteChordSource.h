#pragma once

#include "platform/PasteChord.h"

#include <string_view>

namespace wf {

class X11Session;

// The paste chord of the focused window, by its WM_CLASS: Ctrl+V; terminal emulators keep Ctrl+V
// for the shell and paste with Ctrl+Shift+V; terminals that paste only the primary selection, and
// gvim, use Shift+Insert from it; Emacs Shift+Insert from the clipboard; AbiWord gets its keys
// spaced out.
class X11PasteChordSource final : public PasteChordSource {
public:
    explicit X11PasteChordSource(X11Session& session) : m_session(session) {}

    PasteChord chordForFocusedApplication() override;

    // Picks the chord from the window's instance and class names.
    static PasteChord chordForWindowClass(std::string_view instanceName, std::string_view className);

private:
    X11Session& m_session;
};

} // namespace wf
