/*
 * Builds the X11 backend around one X11Session and hands out its services by reference or pointer.
 * open() returns null when there is no session, so the constructor can rely on having one.
 */
#include "backend/X11Backend.h"

#include <QGuiApplication>

namespace wf {

std::unique_ptr<X11Backend> X11Backend::open(QGuiApplication& application, SystemLog& log)
{
    std::unique_ptr<X11Session> session = X11Session::open();
    if (!session) {
        return nullptr;
    }
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(session), application, log));
}

// Members are built in the order the class declares them, so m_session must be declared before the
// services that take it, and m_pasteboard and m_keyPoster before m_expansionSchedule.
X11Backend::X11Backend(std::unique_ptr<X11Session> session, QGuiApplication& application, SystemLog& log)
    : m_session(std::move(session)), m_taps(m_session.get()), m_pasteboard(application),
      m_keyPoster(*m_session), m_expansionSchedule(*m_session, m_pasteboard, m_keyPoster),
      m_pasteChords(*m_session), m_accessPermission(m_session.get()), m_shortcut(X11GlobalShortcut::open()),
      m_focus(X11WindowFocus::open()), m_appNames(DesktopEntryNames::defaultFolders()),
      m_focusedApp(*m_session, [this](const WindowClass& window) {
          return m_appNames.nameFor(window.className, window.instanceName);
      })
{
    // Typing into our own windows (the editor's fields) is never expanded.
    m_session->ownWindowFocused = [] { return QGuiApplication::focusWindow() != nullptr; };
    m_pasteboard.onIncompleteRead = [&log](const std::string& line) { log.write(line); };
}

InputServices X11Backend::inputServices()
{
    return {m_taps,      m_keyPoster, m_pasteboard, m_pasteChords, m_expansionSchedule, m_accessPermission,
            m_focusedApp};
}

PickerServices X11Backend::pickerServices()
{
    // The backend keeps ownership, so these pointers must not be used after it is gone.
    return {m_shortcut.get(), m_focus.get()};
}

} // namespace wf
