#pragma once

#include "platform/AppIdentity.h"

#include <optional>

namespace wf {

// Which application has the keyboard focus.
class FocusedApp {
public:
    virtual ~FocusedApp() = default;
    // The application typed into now; none when the platform cannot tell.
    virtual std::optional<AppIdentity> current() = 0;
    // The last application other than this program that had the focus.
    virtual std::optional<AppIdentity> lastOther() = 0;
};

} // namespace wf
