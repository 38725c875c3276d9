// Application names from desktop entries written to temporary folders.
#include "platform/linux/DesktopEntryNames.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace wf {
namespace {

TEST(DesktopEntryNamesTest, TheEntryMatchingTheWindowClassNamesTheApplication)
{
    TempFolder user;
    TempFolder system;
    TempFolder::write(system.path() / "org.xfce.mousepad.desktop",
                      "[Desktop Entry]\nName=Mousepad\nName[de]=Mausblock\nExec=mousepad %U\n");
    TempFolder::write(system.path() / "kpxc.desktop",
                      "[Desktop Entry]\nName=KeePassXC\nExec=keepassxc %f\nStartupWMClass=keepassxc\n");
    TempFolder::write(system.path() / "tool.desktop",
                      "[Desktop Entry]\nName = Some Tool\nExec=env LANG=C /opt/tool/bin/sometool --x\n"
                      "[Desktop Action New]\nName=New Window\n");
    TempFolder::write(system.path() / "hidden.desktop",
                      "[Desktop Entry]\nName=Hidden\nExec=hidden\nNoDisplay=true\n");
    // The user's own entry comes first.
    TempFolder::write(user.path() / "sub" / "org.xfce.mousepad.desktop", "[Desktop Entry]\nName=My Pad\n");
    // Order is precedence: the user's folder is listed first, so its "My Pad" wins over
    // "Mousepad", although its file lies in a subfolder.
    DesktopEntryNames names({user.path(), system.path()});
    // "sometool" is not the file's name, tool.desktop, so it has to be found in Exec, behind env
    // and its assignment and without the directory; the later action group's "New Window" must not
    // replace the name. An entry with NoDisplay=true gives no name, just like a class with no
    // entry at all.
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases{
        {"Mousepad", "mousepad", "My Pad"},    {"KeePassXC", "keepassxc", "KeePassXC"},
        {"Sometool", "sometool", "Some Tool"}, {"Hidden", "hidden", std::nullopt},
        {"XTerm", "xterm", std::nullopt},
    };
    for (const auto& [className, instanceName, expected] : cases) {
        EXPECT_EQ(names.nameFor(className, instanceName), expected) << className;
    }
}

} // namespace
} // namespace wf
