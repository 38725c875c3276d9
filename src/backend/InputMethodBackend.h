#pragma once

#include "backend/Backend.h"
#include "platform/im/IdleTypingServices.h"
#include "platform/im/InputMethodAccess.h"
#include "platform/im/LinkFocusedApp.h"
#include "platform/im/LinkService.h"
#include "platform/linux/DesktopEntryNames.h"

namespace wf {

// Expansion through a component inside the user's input method (the Fcitx5 addon), which the
// program feeds over the link; input access means such a component is attached.
class InputMethodBackend final : public Backend {
public:
    explicit InputMethodBackend(LinkService& link);

    InputServices inputServices() override;

private:
    IdleTypingServices m_idle;
    InputMethodAccess m_access;
    DesktopEntryNames m_appNames;
    LinkFocusedApp m_focusedApp;
};

} // namespace wf
