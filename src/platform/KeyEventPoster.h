#pragma once

#include "platform/InputEvent.h"

#include <cstdint>
#include <string_view>

namespace wf {

// Posts synthetic key events to the focused application, carrying exactly the given modifiers.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;
    // Returns false when the event could not be made (nothing was posted).
    virtual bool postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData) = 0;
    // Whether the layout has a key for every character of the UTF-8 text (with Shift or AltGr).
    virtual bool canType(std::string_view) const { return false; }
    // Presses and releases the layout's key for each character, each with exactly the modifiers
    // its level needs; false (nothing posted) when one has no key.
    virtual bool postText(std::string_view, std::int64_t) { return false; }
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
