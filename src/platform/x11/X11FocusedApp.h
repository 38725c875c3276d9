#pragma once

#include "platform/FocusedApp.h"
#include "platform/x11/X11Session.h"

#include <functional>
#include <optional>
#include <string>

namespace wf {

// The focused window's WM_CLASS as the application: its class is the id, its name comes from
// the desktop entry that matches, else the class itself.
class X11FocusedApp : public FocusedApp {
public:
    using NameLookup = std::function<std::optional<std::string>(const WindowClass&)>;

    X11FocusedApp(X11Session& session, NameLookup nameOf);

    std::optional<AppIdentity> current() override;
    // The focused application, or the one seen last while one of the program's own windows
    // has the focus (the editor, say).
    std::optional<AppIdentity> lastOther() override;

private:
    std::optional<AppIdentity> identityOf(const WindowClass& window);

    X11Session& m_session;
    NameLookup m_nameOf;
    std::optional<AppIdentity> m_lastOther;
};

} // namespace wf
