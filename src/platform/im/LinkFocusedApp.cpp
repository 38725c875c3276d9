#include "platform/im/LinkFocusedApp.h"

#include <utility>

namespace wf {

LinkFocusedApp::LinkFocusedApp(std::string ownProgram, NameLookup nameOf)
    : m_ownProgram(std::move(ownProgram)), m_nameOf(std::move(nameOf))
{
}

void LinkFocusedApp::focusReported(const std::string& program)
{
    m_current = program;
    if (program == m_ownProgram) {
        return;
    }
    // A field of a program the framework does not name: the last other application is unknown.
    m_lastOther = identityOf(program);
}

std::optional<AppIdentity> LinkFocusedApp::current()
{
    return identityOf(m_current);
}

std::optional<AppIdentity> LinkFocusedApp::identityOf(const std::string& program)
{
    if (program.empty()) {
        return std::nullopt;
    }
    auto name = m_nameOf ? m_nameOf(program) : std::nullopt;
    return AppIdentity{program, name.value_or(program)};
}

} // namespace wf
