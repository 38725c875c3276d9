#include "backend/InputMethodBackend.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace wf {

InputMethodBackend::InputMethodBackend(LinkService& link, QGuiApplication& application)
    : m_access(link), m_appNames(DesktopEntryNames::defaultFolders()),
      // The toolkits' input-method modules name a program by its file's name.
      m_focusedApp(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(),
                   [this](const std::string& program) { return m_appNames.nameFor(program, program); })
{
    link.onFocusReported = [this](const std::string& program) { m_focusedApp.focusReported(program); };
    // The Qt platform follows the session: xcb is an X11 session, whose clipboard anyone may read.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_clipboard = std::make_unique<X11Pasteboard>(application);
        m_clipboardRelay = std::make_unique<LinkClipboardRelay>(link, *m_clipboard);
        m_clipboardChanges =
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                             [relay = m_clipboardRelay.get()] { relay->clipboardChanged(); });
    }
}

InputMethodBackend::~InputMethodBackend()
{
    QObject::disconnect(m_clipboardChanges);
}

InputServices InputMethodBackend::inputServices()
{
    return {m_idle, m_idle, m_idle, m_idle, m_idle, m_access, m_focusedApp};
}

} // namespace wf
