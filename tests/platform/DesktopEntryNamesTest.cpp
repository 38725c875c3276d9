// Application names from desktop entries written to temporary folders.
#include "platform/linux/DesktopEntryNames.h"

#include "CallWithinBound.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace wf {
namespace {

// Writes desktop entries into temporary folders and checks which application name a window's class
// and instance name lead to. The first test covers the ways an entry can match and the order of
// the folders; the second puts a FIFO and an oversized file beside a normal entry.
TEST(DesktopEntryNamesTest, TheEntryMatchingTheWindowClassNamesTheApplication)
{
    TempFolder user;
    TempFolder system;
    TempFolder::write(system.path() / "org.xfce.mousepad.desktop",
                      "[Desktop Entry]\nName=Mousepad\nName[de]=Mausblock\nExec=mousepad %U\n");
    TempFolder::write(system.path() / "kpxc.desktop",
                      "[Desktop Entry]\nName=KeePassXC\nExec=keepassxc %f\nStartupWMClass=keepassxc\n");
    // The file is called tool, so Sometool can match only through Exec, past env, the assignment
    // and the folder. The name must also come from the first group: New Window would be wrong.
    TempFolder::write(system.path() / "tool.desktop",
                      "[Desktop Entry]\nName = Some Tool\nExec=env LANG=C /opt/tool/bin/sometool --x\n"
                      "[Desktop Action New]\nName=New Window\n");
    TempFolder::write(system.path() / "hidden.desktop",
                      "[Desktop Entry]\nName=Hidden\nExec=hidden\nNoDisplay=true\n");
    // The user's own entry comes first.
    TempFolder::write(user.path() / "sub" / "org.xfce.mousepad.desktop", "[Desktop Entry]\nName=My Pad\n");
    // The user's folder is given first, so of the two org.xfce.mousepad.desktop files the one in
    // its subfolder wins.
    DesktopEntryNames names({user.path(), system.path()});
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases{
        {"Mousepad", "mousepad", "My Pad"},    {"KeePassXC", "keepassxc", "KeePassXC"},
        {"Sometool", "sometool", "Some Tool"}, {"Hidden", "hidden", std::nullopt},
        {"XTerm", "xterm", std::nullopt},
    };
    for (const auto& [className, instanceName, expected] : cases) {
        EXPECT_EQ(names.nameFor(className, instanceName), expected) << className;
    }
}

TEST(DesktopEntryNamesTest, AFifoOrAFileLargerThanAnyEntryNamesNothingAndNeverBlocks)
{
    TempFolder folder;
    const auto fifo = folder.path() / "fifo.desktop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string huge = "[Desktop Entry]\nName=Huge\nStartupWMClass=huge\n";
    // The matching keys stay in the first lines, so reading just the start of the file would still
    // find Huge.
    while (huge.size() <= DesktopEntryNames::kMaxEntryBytes) {
        huge += "# A comment that only makes the file larger.\n";
    }
    TempFolder::write(folder.path() / "huge.desktop", huge);
    TempFolder::write(folder.path() / "mousepad.desktop", "[Desktop Entry]\nName=Mousepad\n");
    DesktopEntryNames names({folder.path()});

    // An empty result here means that the call did not return in time; the names themselves are
    // checked below.
    EXPECT_TRUE(callWithinBound(fifo, [&names] { return names.nameFor("Mousepad", "mousepad"); }).has_value())
        << "reading the desktop entries waited on the FIFO";
    EXPECT_EQ(names.nameFor("Huge", "huge"), std::nullopt);
    EXPECT_EQ(names.nameFor("Fifo", "fifo"), std::nullopt);
    EXPECT_EQ(names.nameFor("Mousepad", "mousepad"), "Mousepad");
}

} // namespace
} // namespace wf
