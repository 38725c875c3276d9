#pragma once

#include "platform/InputEvent.h"

#include <cstdint>

namespace wf {

// Posts synthetic key events to the focused application, carrying exactly the given modifiers.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;
    // Returns false when the event could not be made (nothing was posted).
    virtual bool postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData) = 0;
    // Sends what was posted since the last call as one batch, nothing of anyone else's between
    // its events; a poster that sends each event at once has nothing to do.
    virtual void flush() {}
    // Drops what was posted and not sent yet.
    virtual void discard() {}
    // Leaves this long between one press and the next from now on, for applications that drop
    // keys arriving in one burst; 0 sends them back to back.
    virtual void setPressIntervalSeconds(double) {}
};

} // namespace wf
