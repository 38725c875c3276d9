// The XDG folders, the autostart entry and the termination signals, on temporary folders.
#include "CallWithinBound.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/XdgPaths.h"
#include "support/TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>

namespace wf {
namespace {

namespace fs = std::filesystem;

// A null value removes the variable and an empty string sets it to nothing, so a table row can
// tell "unset" from "set but empty". The change is to the whole process and nothing undoes it
// afterwards.
void setOrUnset(const char* variable, const char* value)
{
    if (value != nullptr) {
        setenv(variable, value, 1);
    } else {
        unsetenv(variable);
    }
}

TEST(XdgPathsTest, BaseFoldersFromTheEnvironmentOrUnderHome)
{
    // A null pointer in the first three fields means the variable is unset for that row; the last
    // three are the folders that must result.
    struct Case {
        const char* dataHome;
        const char* configHome;
        const char* stateHome;
        const char* expectedData;
        const char* expectedConfig;
        const char* expectedState;
    };
    const Case cases[] = {
        {"/data/here", "/config/here", "/state/here", "/data/here", "/config/here", "/state/here"},
        {nullptr, nullptr, nullptr, "/home/u/.local/share", "/home/u/.config", "/home/u/.local/state"},
        {"", "", "", "/home/u/.local/share", "/home/u/.config", "/home/u/.local/state"},
        // Relative paths are invalid by the XDG rules and ignored.
        {"data/here", "./config", "state", "/home/u/.local/share", "/home/u/.config", "/home/u/.local/state"},
    };
    // The fallback rows expect folders under this value, so it has to be set before the loop. It
    // stays set for later tests in the same process.
    setenv("HOME", "/home/u", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataHome == nullptr ? "(unset)" : c.dataHome);
        setOrUnset("XDG_DATA_HOME", c.dataHome);
        setOrUnset("XDG_CONFIG_HOME", c.configHome);
        setOrUnset("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ(XdgPaths::dataHome(), fs::path(c.expectedData));
        EXPECT_EQ(XdgPaths::configHome(), fs::path(c.expectedConfig));
        EXPECT_EQ(XdgPaths::stateHome(), fs::path(c.expectedState));
    }
}

TEST(XdgAutostartLoginItemTest, RegisterWritesTheEntryAndUnregisterRemovesIt)
{
    TempFolder config;
    XdgAutostartLoginItem item(config.path(), "/usr/bin/wrenfold");
    // The test never creates the autostart folder itself, so registering has to make it as well as
    // the file.
    const fs::path entry = config.path() / "autostart" / "wrenfold.desktop";
    EXPECT_EQ(item.status(), LoginItem::kStatusNotRegistered);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::kStatusEnabled);
    const std::string text = TempFolder::read(entry);
    // Searching backwards from position 0 can match only at index 0, so this checks that the text
    // starts with the group header.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    // The newlines at both ends make each search match a whole line. Without the leading one, the
    // Exec text would also be found inside the TryExec line.
    for (const char* line : {"\nType=Application\n", "\nName=Wrenfold\n", "\nExec=/usr/bin/wrenfold\n",
                             "\nTryExec=/usr/bin/wrenfold\n", "\nIcon=wrenfold\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing from\n" << text;
    }
    // Written beside the entry and renamed over it: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(item.status(), LoginItem::kStatusNotRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "removing what is not there is no failure";
}

TEST(XdgAutostartLoginItemTest, HiddenEntryCountsAsOff)
{
    struct Case {
        const char* text;
        std::int64_t status;
    };
    // Hidden counts only inside the [Desktop Entry] group, with or without spaces around the
    // equals sign; the same key under [Desktop Action x] changes nothing. An empty file is still
    // enabled, because an entry is on unless it says otherwise.
    const Case cases[] = {
        {"[Desktop Entry]\nName=Wrenfold\nHidden=true\n", LoginItem::kStatusNotRegistered},
        {"[Desktop Entry]\nHidden = true\nName=Wrenfold\n", LoginItem::kStatusNotRegistered},
        {"[Desktop Entry]\nHidden=false\n", LoginItem::kStatusEnabled},
        {"[Desktop Entry]\nName=Wrenfold\n[Desktop Action x]\nHidden=true\n", LoginItem::kStatusEnabled},
        {"", LoginItem::kStatusEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder config;
        TempFolder::write(config.path() / "autostart" / "wrenfold.desktop", c.text);
        EXPECT_EQ(XdgAutostartLoginItem(config.path(), "/usr/bin/wrenfold").status(), c.status);
    }
}

TEST(XdgAutostartLoginItemTest, AnEntryThatIsNoRegularFileOrTooLargeCountsAsOffAndNeverBlocks)
{
    // Each maker puts something unsuitable at the entry's path. Opening a FIFO for reading
    // normally waits for a writer, and none comes here, so a plain open and read would hang.
    struct Case {
        const char* name;
        void (*make)(const fs::path& entry);
    };
    const Case cases[] = {
        {"Fifo", [](const fs::path& entry) { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }},
        {"Folder", [](const fs::path& entry) { fs::create_directories(entry); }},
        {"TooLarge",
         [](const fs::path& entry) {
             std::string text = "[Desktop Entry]\nName=Wrenfold\nExec=/usr/bin/wrenfold\n";
             // The loop ends only once the text is past the limit, by at most one 45-byte comment
             // line. The text is otherwise a valid entry without Hidden, so only its size can make
             // it count as off.
             while (text.size() <= XdgAutostartLoginItem::kMaxEntryBytes) {
                 text += "# A comment that only makes the file larger.\n";
             }
             TempFolder::write(entry, text);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder config;
        const fs::path entry = config.path() / "autostart" / "wrenfold.desktop";
        fs::create_directories(entry.parent_path());
        c.make(entry);
        XdgAutostartLoginItem item(config.path(), "/usr/bin/wrenfold");
        // The result is an optional, so a call that did not finish in time differs from every real
        // status and fails the comparison below.
        const auto status = callWithinBound(entry, [&item] { return item.status(); });
        EXPECT_EQ(status, std::optional(LoginItem::kStatusNotRegistered))
            << "nullopt: the read still waited after the bound";
    }
}

TEST(XdgAutostartLoginItemTest, FailuresSayWhatAndWhere)
{
    TempFolder config;
    // A file where the autostart folder belongs.
    TempFolder::write(config.path() / "autostart", "not a folder");
    // The regular file already holds the folder's name, so the folder cannot be created and
    // registering has to fail with that path in its description.
    XdgAutostartLoginItem item(config.path(), "/usr/bin/wrenfold");
    const auto error = item.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->description.find((config.path() / "autostart").string()), std::string::npos)
        << error->description;
    EXPECT_EQ(item.status(), LoginItem::kStatusNotRegistered);

    // Without a configuration folder there is no path to report, so the description has to name
    // the HOME variable instead.
    const auto noHome = XdgAutostartLoginItem(std::nullopt, "/usr/bin/wrenfold").registerItem();
    ASSERT_TRUE(noHome.has_value());
    EXPECT_NE(noHome->description.find("HOME"), std::string::npos) << noHome->description;
}

TEST(XdgAutostartLoginItemTest, ExecQuotesThePathAsDesktopEntriesRequire)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // Two layers of escaping apply. Inside quotes a dollar sign or a double quote gets a
    // backslash, and that backslash is doubled for the desktop file's string format: /opt/$HOME/wf
    // is written with two backslashes before the dollar sign. A percent sign would start a field
    // code, so it is doubled, which needs no quotes.
    const Case cases[] = {
        {"/usr/bin/wrenfold", "/usr/bin/wrenfold"},
        {"/opt/my apps/wrenfold", "\"/opt/my apps/wrenfold\""},
        {"/opt/$HOME/wf", "\"/opt/\\\\$HOME/wf\""},
        {"/a/b\"c", "\"/a/b\\\\\"c\""},
        {"/a/50%/wf", "/a/50%%/wf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgAutostartLoginItem::execValue(c.path), c.exec) << c.path;
    }
    // Linux adds " (deleted)" to the target of /proc/self/exe once the running file has been
    // removed or replaced; the suffix has to go for the path to be usable in an entry.
    EXPECT_EQ(XdgAutostartLoginItem::installedPath("/usr/bin/wrenfold (deleted)"), "/usr/bin/wrenfold");
    EXPECT_EQ(XdgAutostartLoginItem::installedPath("/usr/bin/wrenfold"), "/usr/bin/wrenfold");
    const fs::path running = XdgAutostartLoginItem::runningExecutable();
    EXPECT_TRUE(running.is_absolute());
    EXPECT_TRUE(fs::exists(running));
}

TEST(TerminationSignalsTest, SignalBecomesAReadableByte)
{
    // This must exist before the first raise, since the default action of SIGTERM and SIGINT would
    // end the test process.
    TerminationSignals signals;
    ASSERT_GE(signals.readableDescriptor(), 0);
    pollfd readable{signals.readableDescriptor(), POLLIN, 0};
    // A zero timeout only looks: nothing may be readable before a signal has come.
    EXPECT_EQ(poll(&readable, 1, 0), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(poll(&readable, 1, 1000), 1);
    EXPECT_EQ(signals.takeSignal(), SIGTERM);
    // Taking the signal also empties the descriptor; otherwise an event loop polling it would wake
    // again and again for the same signal.
    EXPECT_EQ(poll(&readable, 1, 0), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(signals.takeSignal(), SIGINT);
}

} // namespace
} // namespace wf
