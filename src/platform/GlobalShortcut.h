#pragma once

#include "platform/PlatformError.h"

#include <functional>
#include <optional>
#include <string>

namespace wf {

// A key combination that reaches the program whichever window has the focus.
class GlobalShortcut {
public:
    virtual ~GlobalShortcut() = default;
    // Takes this combination, in the portable form "Ctrl+Alt+Space", instead of the one held so
    // far; an empty text holds none. On failure the former combination stays in place.
    virtual std::optional<PlatformError> setShortcut(const std::string& portableText) = 0;

    // Called each time the combination is pressed.
    std::function<void()> onActivated;
};

} // namespace wf
