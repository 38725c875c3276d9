#pragma once

#include "platform/FocusedApp.h"

namespace wf {

// Under the input-method backend the component expands inside the input method, and the link
// does not say which program it types into yet: no application is known, so none is excluded.
class LinkFocusedApp : public FocusedApp {
public:
    std::optional<AppIdentity> current() override { return std::nullopt; }
    std::optional<AppIdentity> lastOther() override { return std::nullopt; }
};

} // namespace wf
