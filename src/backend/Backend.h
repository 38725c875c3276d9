#pragma once

#include "platform/AccessPermission.h"
#include "platform/EventTap.h"
#include "platform/KeyEventPoster.h"
#include "platform/PasteChord.h"
#include "platform/Pasteboard.h"

namespace wf {

// The services that differ by backend: how the user's typing is seen and changed.
struct InputServices {
    EventTapFactory& eventTaps;
    KeyEventPoster& keyPoster;
    Pasteboard& pasteboard;
    PasteChordSource& pasteChords;
    AccessPermission& accessPermission;
};

// One way of serving the session, chosen at start.
class Backend {
public:
    virtual ~Backend() = default;
    virtual InputServices inputServices() = 0;
};

} // namespace wf
