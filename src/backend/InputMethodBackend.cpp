#include "backend/InputMethodBackend.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace wf {

InputMethodBackend::InputMethodBackend(LinkService& link)
    : m_access(link), m_appNames(DesktopEntryNames::defaultFolders()),
      // The toolkits' input-method modules name a program by its file's name.
      m_focusedApp(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(),
                   [this](const std::string& program) { return m_appNames.nameFor(program, program); })
{
    link.onFocusReported = [this](const std::string& program) { m_focusedApp.focusReported(program); };
}

InputServices InputMethodBackend::inputServices()
{
    return {m_idle, m_idle, m_idle, m_idle, m_access, m_focusedApp};
}

} // namespace wf
