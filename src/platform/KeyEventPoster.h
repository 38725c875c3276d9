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
};

} // namespace wf
