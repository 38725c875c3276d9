#pragma once

#include "platform/FocusedApp.h"

#include <functional>
#include <optional>
#include <string>

namespace wf {

// Under the input-method backend the program never sees other windows: the components report
// which program's field has their focus (the framework's name for it; empty where it names none).
// That program is the application; its name comes from the desktop entry that matches.
class LinkFocusedApp : public FocusedApp {
public:
    using NameLookup = std::function<std::optional<std::string>(const std::string& program)>;

    // ownProgram: how the framework names this program, whose own fields are never "the last other".
    LinkFocusedApp(std::string ownProgram, NameLookup nameOf);

    // A component's report, already checked by the link.
    void focusReported(const std::string& program);

    std::optional<AppIdentity> current() override;
    std::optional<AppIdentity> lastOther() override { return m_lastOther; }

private:
    std::optional<AppIdentity> identityOf(const std::string& program);

    std::string m_ownProgram;
    NameLookup m_nameOf;
    std::string m_current;
    std::optional<AppIdentity> m_lastOther;
};

} // namespace wf
