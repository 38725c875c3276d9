#pragma once

#include <cstdint>

namespace wf {

// Posts synthetic key events to the focused application, carrying exactly the given flags.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;
    // Returns false when the event could not be made (nothing was posted).
    virtual bool postKey(std::int64_t virtualKeyCode, bool keyDown, std::uint64_t flags,
                         std::int64_t sourceUserData) = 0;
};

} // namespace wf
