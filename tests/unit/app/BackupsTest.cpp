/*
 * Checks the dated copies kept of the snippets file: one a day, holding the file as it was before
 * that day's first save, and one with a time in its name before each restore. Tests pass simulated
 * days by advancing the main queue, change and save through the store, and then compare the names
 * and contents in the backup folder. Names carry year, month and day in that order, so sorting
 * them by text sorts them by date.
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
        // With an error code the loop simply does not run while the folder does not exist, and the
        // result is an empty list; without it the iterator would throw.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(backupFolder(), ignored)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One change, saved.
    void changeAndSave(const std::string& content)
    {
        Snippet first = controller->store().snippets().front();
        first.content = content;
        controller->store().replaceSnippet(first);
        platform.mainQueue.advance(kSaveSeconds);
        // Callers read the folder next, so the write has to be finished.
        controller->store().waitForWrites();
    }

    void writeSettings(const std::string& json)
    {
        TempFolder::write(*platform.configFolder / "Wrenfold" / "settings.json", json);
    }

    // The abbreviation is the same in each copy; the content is what a test can tell them apart
    // by.
    void writeBackup(const std::string& name, const std::string& content)
    {
        Snippet snippet;
        snippet.abbreviation = ".kept";
        snippet.content = content;
        TempFolder::write(backupFolder() / name, SnippetCodec::encodeList({snippet}));
    }

    // What the editor does: read the chosen copy, keep the list it replaces, then take the
    // copy's. Gives the undo copy's name.
    std::string restore(const SnippetBackups::Backup& chosen)
    {
        // Read before the undo copy is made, since adding one can remove daily copies, the chosen
        // one included.
        auto snippets = SnippetBackups::read(chosen);
        EXPECT_TRUE(std::holds_alternative<std::vector<Snippet>>(snippets));
        // The expected name is built from the simulated clock, in local time, before the queue
        // moves on: at 12:01:01 it ends in "-120101.json".
        const std::time_t restoredAt = std::chrono::system_clock::to_time_t(platform.clock.now());
        std::tm local{};
        ::localtime_r(&restoredAt, &local);
        char name[64];
        std::strftime(name, sizeof name, "snippets-%Y-%m-%d-%H%M%S.json", &local);
        // A result that tests false means that the copy was kept.
        EXPECT_FALSE(
            controller->backups().keepBeforeRestore(std::get<std::string>(controller->store().exportData())));
        controller->store().setSnippets(std::get<std::vector<Snippet>>(std::move(snippets)));
        platform.mainQueue.advance(kSaveSeconds);
        controller->store().waitForWrites();
        return name;
    }

    std::vector<Snippet> backupSnippets(const std::string& name) const
    {
        auto decoded = SnippetCodec::decodeList(TempFolder::read(backupFolder() / name));
        EXPECT_TRUE(std::holds_alternative<std::vector<Snippet>>(decoded)) << name;
        // After a failed decode an empty list goes back, so the caller's comparison fails instead
        // of std::get throwing.
        return std::holds_alternative<std::vector<Snippet>>(decoded) ? std::get<std::vector<Snippet>>(decoded)
                                                                     : std::vector<Snippet>{};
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
    EXPECT_NE(firstRun, afterFirst);

    // Day 1 was 5 March, so day 20 is 24 March, with one save and one copy a day.
    for (int day = 2; day <= 20; ++day) {
        platform.mainQueue.advance(kDaySeconds);
        changeAndSave("day " + std::to_string(day));
    }
    std::vector<std::string> expected;
    // Runs from 7 to 20, fourteen days, which are 11 to 24 March.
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
    // Saves first and advances after, so the copies are dated 5 to 9 March, of which a count of 3
    // leaves the last three, and the clock ends on 10 March.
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

    // A count of 0 stops new copies, but a plain save leaves the existing one in place.
    settings.setInteger(Settings::kBackupCount, 0);
    ASSERT_FALSE(controller->settings().save(settings));
    platform.mainQueue.advance(kDaySeconds);
    changeAndSave("day 7");
    EXPECT_EQ(backupNames(), std::vector<std::string>{"snippets-2024-03-10.json"});
}

TEST_F(BackupsTest, CopiesDatedInTheFutureNeverPushOutTodaysCopyNorTheUndoOfARestore)
{
    // A clock once ahead left fourteen daily copies and a restore's copy dated weeks from now.
    std::vector<std::string> future;
    for (int day = 1; day <= 14; ++day) {
        future.push_back("snippets-2024-04-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                         ".json");
        writeBackup(future.back(), "from the future");
    }
    writeBackup("snippets-2024-04-20-101500.json", "a restore in the future");
    start();
    const std::vector<Snippet> firstRun = controller->store().snippets().toVector();
    changeAndSave("today");
    // Fifteen daily copies now compete for fourteen places and today's has the oldest date; 1
    // April has to go instead.
    ASSERT_TRUE(fs::exists(backupFolder() / "snippets-2024-03-05.json"));
    EXPECT_EQ(backupSnippets("snippets-2024-03-05.json"), firstRun);

    platform.mainQueue.advance(60);
    const std::vector<Snippet> beforeRestore = controller->store().snippets().toVector();
    // The list is newest first, so back() is the copy of 5 March made above.
    const std::string undo = restore(controller->backups().list().back());
    ASSERT_TRUE(fs::exists(backupFolder() / undo));

    // The next day's copy pushes out the oldest by date, never the one it made nor the undo.
    platform.mainQueue.advance(kDaySeconds);
    changeAndSave("tomorrow");
    std::vector<std::string> expected{undo, "snippets-2024-03-06.json"};
    // Fourteen daily copies remain: 6 March and 2 to 14 April. 1 April and 5 March were pushed
    // out, and the two copies with a time do not count.
    expected.insert(expected.end(), future.begin() + 1, future.end());
    expected.push_back("snippets-2024-04-20-101500.json");
    EXPECT_EQ(backupNames(), expected);
    EXPECT_EQ(backupSnippets(undo), beforeRestore);
}

TEST_F(BackupsTest, WithNoDailyCopiesARestoreStillKeepsItsUndo)
{
    writeSettings(R"({"backupCount": 0})");
    for (const char* name :
         {"snippets-2024-03-01.json", "snippets-2024-03-02.json", "snippets-2024-03-03.json"}) {
        // The name doubles as the content, which shows below that front() gave the newest, 3
        // March.
        writeBackup(name, name);
    }
    start();
    const std::vector<Snippet> beforeRestore = controller->store().snippets().toVector();
    const std::string undo = restore(controller->backups().list().front());
    EXPECT_EQ(controller->store().snippets().front().content, "snippets-2024-03-03.json");

    // Later saves make no daily copy and leave the undo where it is.
    platform.mainQueue.advance(kDaySeconds);
    changeAndSave("the next day");
    // The three daily copies are gone, the restored one among them.
    EXPECT_EQ(backupNames(), std::vector<std::string>{undo});
    EXPECT_EQ(backupSnippets(undo), beforeRestore);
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
    // A daily copy has no time in its name.
    EXPECT_EQ(listed[0].time, "");
    EXPECT_EQ(std::get<std::size_t>(listed[0].snippetCount), 4u);

    // What the editor does: keep the list it replaces, then take the chosen copy's.
    platform.mainQueue.advance(60);
    const std::time_t restoredAt = std::chrono::system_clock::to_time_t(platform.clock.now());
    std::tm local{};
    ::localtime_r(&restoredAt, &local);
    char expectedTime[16];
    // The list gives the time with colons, while the file name has bare digits.
    std::strftime(expectedTime, sizeof expectedTime, "%H:%M:%S", &local);
    ASSERT_FALSE(backups.keepBeforeRestore(std::get<std::string>(controller->store().exportData())));
    controller->store().setSnippets(std::get<std::vector<Snippet>>(SnippetBackups::read(listed[0])));
    platform.mainQueue.advance(kSaveSeconds);
    controller->store().waitForWrites();
    // The day's copy was taken before "before the restore" was saved, so it holds the sample text.
    EXPECT_EQ(controller->store().snippets().front().content, Snippet::samples().front().content);

    listed = backups.list();
    ASSERT_EQ(listed.size(), 2u);
    // Newest first: the copy taken before the restore, named for its local time.
    EXPECT_EQ(listed[0].date, "2024-03-05");
    EXPECT_EQ(listed[0].time, expectedTime);
    const auto undone = SnippetBackups::read(listed[0]);
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(undone));
    EXPECT_EQ(std::get<std::vector<Snippet>>(undone), current);

    TempFolder::write(backupFolder() / "snippets-2024-03-01.json", "[{\"abbreviation\": 1}]");
    TempFolder::write(backupFolder() / "notes.txt", "not a backup");
    listed = backups.list();
    // The text file is left out, while a copy that cannot be decoded is listed with its error in
    // place of a count, last because 1 March is the oldest date.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(std::get<DecodeError>(listed[2].snippetCount).description,
              "element 1: \"abbreviation\" is not a text (it is a number)");
}

} // namespace
} // namespace wf::testing
