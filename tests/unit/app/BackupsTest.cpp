/*
 * Checks the dated copies of the snippets file: when one is taken, what it holds, how many stay
 * and how one is read back. The tests run a whole controller on simulated time: they change a
 * snippet, move the clock past the save delay, wait for the writer thread and then look at the
 * folder on disk. A copy's name carries the simulated date, so the expected names follow from the
 * days a test has moved the clock.
 */
#include "AppFixture.h"
#include "model/SnippetCodec.h"

#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wf::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kDaySeconds = 24 * 60 * 60;
constexpr double kSaveSeconds = 1.0;

class BackupsTest : public AppFixture {
protected:
    fs::path backupFolder() const { return folder.path() / "Wrenfold" / "backups"; }
    fs::path snippetsFile() const { return folder.path() / "Wrenfold" / "snippets.json"; }

    std::vector<std::string> backupNames() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        // A folder that does not exist yet gives an empty list, since this form of the iterator
        // reports the error and starts at its end instead of throwing.
        for (const auto& entry : fs::directory_iterator(backupFolder(), ignored)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified; with the year first in the name, sorting by text also
        // sorts by date.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One change, saved.
    void changeAndSave(const std::string& content)
    {
        Snippet first = controller->store().snippets().front();
        first.content = content;
        controller->store().replaceSnippet(first);
        // The delayed save has to fall due before there is a write to wait for, so the clock moves
        // first.
        platform.mainQueue.advance(kSaveSeconds);
        controller->store().waitForWrites();
    }

    void writeSettings(const std::string& json)
    {
        TempFolder::write(*platform.configFolder / "Wrenfold" / "settings.json", json);
    }
};

TEST_F(BackupsTest, TheFirstSaveOfEachDayKeepsTheFileAsItWasAndOnlyTheNewestFourteenStay)
{
    start();
    const std::string firstRun = TempFolder::read(snippetsFile());
    changeAndSave("day 1, first");
    const std::string afterFirst = TempFolder::read(snippetsFile());
    changeAndSave("day 1, second");
    ASSERT_EQ(backupNames(), std::vector<std::string>{"snippets-2024-03-05.json"});
    // The day's copy is the file before that day's first save, not a later state.
    EXPECT_EQ(TempFolder::read(backupFolder() / "snippets-2024-03-05.json"), firstRun);
    // If both reads were equal, the comparison above could not tell the old file from the saved
    // one.
    EXPECT_NE(firstRun, afterFirst);

    for (int day = 2; day <= 20; ++day) {
        platform.mainQueue.advance(kDaySeconds);
        changeAndSave("day " + std::to_string(day));
    }
    std::vector<std::string> expected;
    // The last fourteen of twenty days are 7 to 20, which gives the names from 2024-03-11 to
    // 2024-03-24.
    for (int date = 20 - 14 + 1; date <= 20; ++date) {
        // Day n of the test is 4 + n March.
        const int dayOfMonth = 4 + date;
        expected.push_back("snippets-2024-03-" + std::string(dayOfMonth < 10 ? "0" : "") +
                           std::to_string(dayOfMonth) + ".json");
    }
    EXPECT_EQ(backupNames(), expected);
    // Day 20's copy holds what day 19 saved.
    const auto kept = SnippetCodec::decodeList(TempFolder::read(backupFolder() / expected.back()));
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(kept));
    EXPECT_EQ(std::get<std::vector<Snippet>>(kept).front().content, "day 19");
}

TEST_F(BackupsTest, TheSettingsFileSetsHowManyAreKeptAndAChangeTakesEffectAtOnce)
{
    writeSettings(R"({"backupCount": 3})");
    start();
    // Each round saves and then moves on a day, so the saves fall on 5 to 9 March and the clock
    // ends on 10 March.
    for (int day = 1; day <= 5; ++day) {
        changeAndSave("day " + std::to_string(day));
        platform.mainQueue.advance(kDaySeconds);
    }
    EXPECT_EQ(backupNames(), (std::vector<std::string>{"snippets-2024-03-07.json", "snippets-2024-03-08.json",
                                                       "snippets-2024-03-09.json"}));

    Settings settings = controller->settings().settings();
    settings.setInteger(Settings::kBackupCount, 1);
    ASSERT_FALSE(controller->settings().save(settings));
    changeAndSave("day 6");
    EXPECT_EQ(backupNames(), std::vector<std::string>{"snippets-2024-03-10.json"});

    // Zero stops new copies but removes none: the save on 11 March leaves the copy of 10 March in
    // place.
    settings.setInteger(Settings::kBackupCount, 0);
    ASSERT_FALSE(controller->settings().save(settings));
    platform.mainQueue.advance(kDaySeconds);
    changeAndSave("day 7");
    EXPECT_EQ(backupNames(), std::vector<std::string>{"snippets-2024-03-10.json"});
}

TEST_F(BackupsTest, ARestoreIsTakenBackByRestoringTheCopyMadeJustBeforeIt)
{
    start();
    changeAndSave("before the restore");
    const std::vector<Snippet> current = controller->store().snippets().toVector();
    SnippetBackups& backups = controller->backups();

    auto listed = backups.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].date, "2024-03-05");
    EXPECT_EQ(listed[0].time, "");
    EXPECT_EQ(std::get<std::size_t>(listed[0].snippetCount), 4u);

    // What the editor does: keep the list it replaces, then take the chosen copy's.
    platform.mainQueue.advance(60);
    // Read before the copy is made, because the save further down moves the clock on. It is
    // 12:01:01 UTC by now: noon, one second for the first save and sixty more.
    const std::time_t restoredAt = std::chrono::system_clock::to_time_t(platform.clock.now());
    std::tm local{};
    ::localtime_r(&restoredAt, &local);
    char expectedTime[16];
    std::strftime(expectedTime, sizeof expectedTime, "%H:%M:%S", &local);
    ASSERT_FALSE(backups.keepBeforeRestore(std::get<std::string>(controller->store().exportData())));
    // The list dates from before the new copy, so entry 0 is still the day's copy; a fresh list
    // would begin with the new one.
    controller->store().setSnippets(std::get<std::vector<Snippet>>(SnippetBackups::read(listed[0])));
    platform.mainQueue.advance(kSaveSeconds);
    controller->store().waitForWrites();
    EXPECT_EQ(controller->store().snippets().front().content, Snippet::samples().front().content);

    listed = backups.list();
    // Two and not three: the save after the restore falls on a day that already has its copy.
    ASSERT_EQ(listed.size(), 2u);
    // Newest first: the copy taken before the restore, named for its local time.
    EXPECT_EQ(listed[0].date, "2024-03-05");
    EXPECT_EQ(listed[0].time, expectedTime);
    const auto undone = SnippetBackups::read(listed[0]);
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(undone));
    EXPECT_EQ(std::get<std::vector<Snippet>>(undone), current);

    // A file that cannot be decoded stays in the list, with its error in place of a count, and
    // comes last because its date is the oldest. The text file is left out, so four files give
    // three entries.
    TempFolder::write(backupFolder() / "snippets-2024-03-01.json", "[{\"abbreviation\": 1}]");
    TempFolder::write(backupFolder() / "notes.txt", "not a backup");
    listed = backups.list();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(std::get<DecodeError>(listed[2].snippetCount).description,
              "element 1: \"abbreviation\" is not a text (it is a number)");
}

} // namespace
} // namespace wf::testing
