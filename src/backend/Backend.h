#pragma once

#include "platform/AccessPermission.h"
#include "platform/EventTap.h"
#include "platform/ExpansionSchedule.h"
#include "platform/FocusedApp.h"
#include "platform/GlobalShortcut.h"
#include "platform/KeyEventPoster.h"
#include "platform/PasteChord.h"
#include "platform/Pasteboard.h"
#include "platform/WindowFocus.h"

namespace wf {

// The services that differ by backend: how the user's typing is seen and changed.
struct InputServices {
    EventTapFactory& eventTaps;
    KeyEventPoster& keyPoster;
    Pasteboard& pasteboard;
    PasteChordSource& pasteChords;
    ExpansionSchedule& expansionSchedule;
    AccessPermission& accessPermission;
    FocusedApp& focusedApp;
};

// What the snippet picker needs: its shortcut and the way back to the user's window; either is
// none where the backend cannot serve it.
struct PickerServices {
    GlobalShortcut* shortcut = nullptr;
    WindowFocus* focus = nullptr;
};

// One way of serving the session, chosen at start.
class Backend {
public:
    virtual ~Backend() = default;
    virtual InputServices inputServices() = 0;
    virtual PickerServices pickerServices() { return {}; }
};

} // namespace wf
