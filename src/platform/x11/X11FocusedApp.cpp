/*
 * Turns the focused window's class into an application identity and remembers the latest one seen
 * while no window of the program itself had the focus. Both queries refresh that memory; a window
 * without an identity leaves it as it was.
 */
#include "platform/x11/X11FocusedApp.h"

#include <utility>

namespace wf {

X11FocusedApp::X11FocusedApp(X11Session& session, NameLookup nameOf)
    : m_session(session), m_nameOf(std::move(nameOf))
{
}

std::optional<AppIdentity> X11FocusedApp::identityOf(const WindowClass& window)
{
    // A window without a class name goes by its instance name.
    const std::string& id = !window.className.empty() ? window.className : window.instanceName;
    if (id.empty()) {
        return std::nullopt;
    }
    return AppIdentity{id, m_nameOf(window).value_or(id)};
}

std::optional<AppIdentity> X11FocusedApp::current()
{
    auto app = identityOf(m_session.focusedWindowClass());
    if (app && !(m_session.ownWindowFocused && m_session.ownWindowFocused())) {
        m_lastOther = app;
    }
    return app;
}

std::optional<AppIdentity> X11FocusedApp::lastOther()
{
    if (!(m_session.ownWindowFocused && m_session.ownWindowFocused())) {
        if (auto app = identityOf(m_session.focusedWindowClass())) {
            m_lastOther = std::move(app);
        }
    }
    return m_lastOther;
}

} // namespace wf
