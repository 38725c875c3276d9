/*
 * Checks snippet libraries, files of snippets used beside the user's own, from matching to
 * counting uses and saving. A test writes a library file, names it in the settings, waits until it
 * is read and indexed, then types and looks at the field, the counts and the bytes on disk. Uses
 * of a read-only or currently broken file are held in a state file, while an editable library
 * takes them into its own file. Files may be checked after settle(), which lets delayed saves
 * start and finish.
 */
#include "AppFixture.h"
#include "model/SnippetCodec.h"
#include "model/UseCountLedger.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace wf::testing {
namespace {

namespace fs = std::filesystem;

// Simulated seconds, passed by advancing the main queue, unlike kReadBound, which is real time.
constexpr double kLongSeconds = 3.0;
// A bound on a read of a small file on its own thread, however loaded the machine.
constexpr auto kReadBound = std::chrono::seconds(30);

class LibrariesTest : public AppFixture {
protected:
    // A snippets file of another program's making, as a team's shared folder holds it.
    fs::path writeLibrary(const std::string& name, const std::vector<Snippet>& snippets)
    {
        // The name becomes a folder and the file name stays the same, so two libraries differ in
        // their folder alone.
        const fs::path file = folder.path() / "shared" / name / "snippets.json";
        fs::create_directories(file.parent_path());
        TempFolder::write(file, SnippetCodec::encodeList(snippets));
        return file;
    }

    // Replaces the whole list of libraries, in order of precedence; the flag in a choice is true
    // for read only. An assertion that fails in here leaves this helper, not the calling test.
    void useLibraries(const std::vector<LibraryChoice>& libraries)
    {
        Settings settings = controller->settings().settings();
        settings.setLibraries(libraries);
        ASSERT_FALSE(controller->settings().save(settings));
        librariesRead();
    }

    // The libraries' files are read on threads of their own: waits until each list is in and indexed.
    void librariesRead()
    {
        const auto& all = controller->libraries().all();
        const auto deadline = std::chrono::steady_clock::now() + kReadBound;
        const auto allIn = [&all] {
            // True at once for an empty list, so useLibraries({}) does not wait.
            return std::all_of(all.begin(), all.end(),
                               [](const auto& one) { return one->store().isLoaded() && one->indexWhole(); });
        };
        while (!allIn() && std::chrono::steady_clock::now() < deadline) {
            // The sleep gives the reading threads real time; the advance then runs the main queue,
            // through which a list comes in and is indexed step by step. Without it the loop would
            // run to its deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            platform.mainQueue.advance(SnippetLibraries::kIndexStepDelaySeconds);
        }
        // The loop also ends at the deadline, so the outcome is checked once more.
        ASSERT_TRUE(allIn());
    }

    // The program ends (writing what waits) and starts again over the same files.
    void restart()
    {
        // Has to come before the reset, while there are still libraries to save. Stores taken from
        // library() earlier belong to the ended controller and must be fetched again.
        controller->libraries().saveNow();
        controller.reset();
        start();
        librariesRead();
    }

    // Uses the state file holds for the library's file.
    std::int64_t heldUses(const fs::path& file, const Uuid& id) const
    {
        // A ledger of its own over the state folder sees what has been written, not what the
        // running program still has in memory, so settle() comes first.
        return UseCountLedger(folder.path() / "state", file).count(id);
    }

    SnippetStore& library(std::size_t position)
    {
        // The position is that in the settings; at() throws if there is no such library.
        return controller->libraries().all().at(position)->store();
    }

    // Types the text into an empty field and lets the expansion run its course.
    std::string typed(const std::string& text)
    {
        platform.field.setText("");
        // The click makes the program forget what was typed before, so leftovers of an earlier
        // call cannot become part of an abbreviation.
        platform.mouse.press();
        platform.keyboard.type(text);
        platform.mainQueue.advance(kLongSeconds);
        return platform.field.textWithCaret();
    }

    void settle()
    {
        // Time passes first so that delayed saves fall due; waiting for writes before that would
        // miss them.
        platform.mainQueue.advance(kLongSeconds);
        controller->store().waitForWrites();
        for (const auto& one : controller->libraries().all()) {
            one->store().waitForWrites();
        }
    }
};

TEST_F(LibrariesTest, TheLongestAbbreviationWinsAndOnATieTheOwnFileThenLibrariesInOrder)
{
    struct Case {
        bool ownEnabled;
        std::string typed;
        std::string expected;
    };
    // ".sig" is in all three lists: the own one wins while enabled, then "one", listed before
    // "two". "a.sig" also ends in ".sig" but is longer, so it wins from the last library.
    const std::vector<Case> cases = {
        {true, ".sig", "own|"},
        {false, ".sig", "one|"},
        {true, "a.sig", "longest|"},
        {true, ".two", "only two|"},
        // Case follows the abbreviation in a library as in the own file.
        {true, ".TWO", "ONLY TWO|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        startWith({Snippet{.abbreviation = ".sig", .label = "", .content = "own", .enabled = c.ownEnabled}});
        const fs::path one =
            writeLibrary("one", {Snippet{.abbreviation = ".sig", .label = "", .content = "one"}});
        const fs::path two = writeLibrary(
            "two", {Snippet{.abbreviation = ".sig", .label = "", .content = "two"},
                    Snippet{.abbreviation = "a.sig", .label = "", .content = "longest"},
                    Snippet{.abbreviation = ".two", .label = "", .content = "only two", .matchCase = true}});
        // The first library is editable and the second read only, so the tie is seen to be settled
        // by order across both kinds.
        useLibraries({{one.string(), false}, {two.string(), true}});
        EXPECT_EQ(typed(c.typed), c.expected);
    }
}

TEST_F(LibrariesTest, AReadOnlyLibraryIsNeverWrittenAndItsUsesOutliveARestartAndAnOutsideEdit)
{
    start();
    const fs::path file =
        writeLibrary("team", {Snippet{.abbreviation = ".ro", .label = "", .content = "shared"}});
    const std::string bytes = TempFolder::read(file);
    useLibraries({{file.string(), true}});
    EXPECT_EQ(typed(".ro"), "shared|");
    EXPECT_EQ(typed(".ro"), "shared|");
    settle();
    // Two uses on top of the file's none; the file itself still has its old bytes.
    EXPECT_EQ(library(0).snippets()[0].useCount, 2);
    EXPECT_EQ(controller->totalExpansions(), 2);
    EXPECT_EQ(TempFolder::read(file), bytes);

    restart();
    // The file never got the count, so the 2 can come from the state file alone.
    EXPECT_EQ(library(0).snippets()[0].useCount, 2);

    // The team changes the text and its own count; ours are still added on top.
    std::vector<Snippet> edited = library(0).snippets().toVector();
    // The edited copy keeps the snippet's id, by which the held uses find it again.
    edited[0].content = "shared, edited";
    edited[0].useCount = 5;
    const std::string editedBytes = SnippetCodec::encodeList(edited);
    TempFolder::write(file, editedBytes);
    platform.fileWatcher.changed(file);
    settle();
    EXPECT_EQ(library(0).snippets()[0].content, "shared, edited");
    // The team's 5 and our 2 held uses.
    EXPECT_EQ(library(0).snippets()[0].useCount, 7);
    EXPECT_EQ(typed(".ro"), "shared, edited|");
    settle();
    EXPECT_EQ(TempFolder::read(file), editedBytes);

    // Broken for a while by a half-written save, then mended: our three uses count once.
    TempFolder::write(file, "[{\"abbreviation\": ");
    platform.fileWatcher.changed(file);
    settle();
    TempFolder::write(file, editedBytes);
    platform.fileWatcher.changed(file);
    settle();
    restart();
    // The file's 5 plus three held uses; adding them again after the mend or the restart would
    // give 11.
    EXPECT_EQ(library(0).snippets()[0].useCount, 8);
    EXPECT_EQ(TempFolder::read(file), editedBytes);
}

TEST_F(LibrariesTest, EachOutsideEditOfAReadOnlyLibraryIsTakenInWhole)
{
    start();
    std::vector<Snippet> team = {Snippet{.abbreviation = ".ro", .label = "", .content = "first"}};
    const fs::path file = writeLibrary("team", team);
    useLibraries({{file.string(), true}});
    // The team edits one text again and again: each version is theirs alone, nothing clashes.
    for (const std::string content : {"second", "third", "fourth"}) {
        SCOPED_TRACE(content);
        team[0].content = content;
        TempFolder::write(file, SnippetCodec::encodeList(team));
        platform.fileWatcher.changed(file);
        settle();
        // Still one snippet: the new version replaces the old one instead of being kept beside it
        // as a conflict.
        ASSERT_EQ(library(0).snippets().size(), 1U);
        EXPECT_EQ(library(0).snippets()[0].content, content);
    }
    EXPECT_EQ(typed(".ro"), "fourth|");
}

TEST_F(LibrariesTest, AnEditableLibraryKeepsItsOwnCountsAndEditsAndRemovingItKeepsItsFile)
{
    startWith({Snippet{.abbreviation = ".mine", .label = "", .content = "mine", .useCount = 3}});
    const fs::path file =
        writeLibrary("team", {Snippet{.abbreviation = ".lib", .label = "", .content = "theirs"}});
    useLibraries({{file.string(), false}});
    EXPECT_EQ(typed(".lib"), "theirs|");
    // Another library listed before it leaves it open as it was.
    const SnippetStore* open = &library(0);
    const fs::path other =
        writeLibrary("other", {Snippet{.abbreviation = ".oth", .label = "", .content = "other"}});
    useLibraries({{other.string(), true}, {file.string(), false}});
    EXPECT_EQ(&library(1), open);
    EXPECT_EQ(typed(".oth"), "other|");
    useLibraries({{file.string(), false}});
    Snippet changed = library(0).snippets()[0];
    changed.content = "theirs, edited here";
    // Three own uses and one of ".lib"; the use of ".oth" left the total together with its
    // library.
    EXPECT_EQ(controller->totalExpansions(), 4);
    // Removed while the edit still waits for its save: it is written as the library goes.
    library(0).replaceSnippet(changed);
    useLibraries({});
    EXPECT_TRUE(controller->libraries().all().empty());
    ASSERT_TRUE(fs::exists(file));
    auto onDisk = SnippetCodec::decodeList(TempFolder::read(file));
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(onDisk));
    const auto& kept = std::get<std::vector<Snippet>>(onDisk);
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].content, "theirs, edited here");
    // The use counted in the library is in its file as well, so it is not lost with the removal.
    EXPECT_EQ(kept[0].useCount, 1);
    EXPECT_EQ(controller->store().snippets().size(), 1U);
    // The library's one use is gone from the total and the own three remain.
    EXPECT_EQ(controller->totalExpansions(), 3);
    EXPECT_EQ(typed(".lib"), ".lib|");
}

TEST_F(LibrariesTest, ALibraryIsReadOnAThreadOfItsOwnAndExpandsOnceItIsIn)
{
    start();
    std::vector<Snippet> team;
    for (int i = 0; i < 5000; ++i) {
        team.push_back(Snippet{.abbreviation = ".t" + std::to_string(i), .label = "", .content = "team"});
    }
    // Last of 5001 entries, so it expands once the whole list is in.
    team.push_back(Snippet{.abbreviation = ".last", .label = "", .content = "the last one"});
    const fs::path file = writeLibrary("team", team);
    Settings settings = controller->settings().settings();
    settings.setLibraries({{file.string(), true}});
    // Saved directly, because useLibraries() would wait for the read and hide the state in
    // between.
    ASSERT_FALSE(controller->settings().save(settings));
    // Opening it read nothing here: the list comes in through the main queue.
    ASSERT_EQ(controller->libraries().all().size(), 1U);
    EXPECT_FALSE(library(0).isLoaded());
    EXPECT_TRUE(library(0).snippets().empty());
    EXPECT_EQ(typed(".last"), ".last|");
    librariesRead();
    EXPECT_EQ(library(0).snippets().size(), team.size());
    EXPECT_EQ(typed(".last"), "the last one|");
}

TEST_F(LibrariesTest, AnEditableLibraryBeingMendedKeepsItsUsesInTheStateFileAcrossARestart)
{
    start();
    const Snippet theirs{.abbreviation = ".lib", .label = "", .content = "theirs", .useCount = 4};
    const fs::path file = writeLibrary("team", {theirs});
    useLibraries({{file.string(), false}});
    // Another program's save, half written; the expansions meanwhile never touch it.
    const std::string broken = "[{\"abbreviation\": ";
    TempFolder::write(file, broken);
    platform.fileWatcher.changed(file);
    settle();
    // The last good list stays in use while the file cannot be parsed.
    EXPECT_EQ(typed(".lib"), "theirs|");
    EXPECT_EQ(typed(".lib"), "theirs|");
    settle();
    EXPECT_EQ(TempFolder::read(file), broken);
    EXPECT_EQ(heldUses(file, theirs.id), 2);

    restart();
    // Neither ending the program nor starting it over the broken file may overwrite it.
    EXPECT_EQ(TempFolder::read(file), broken);
    // Mended: the two uses go in once, and the state file lets go of them.
    TempFolder::write(file, SnippetCodec::encodeList({theirs}));
    platform.fileWatcher.changed(file);
    settle();
    ASSERT_EQ(library(0).snippets().size(), 1U);
    // The file's 4 plus the two held uses, now in the list and in the file alike.
    EXPECT_EQ(library(0).snippets()[0].useCount, 6);
    auto onDisk = SnippetCodec::decodeList(TempFolder::read(file));
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(onDisk));
    EXPECT_EQ(std::get<std::vector<Snippet>>(onDisk).at(0).useCount, 6);
    EXPECT_EQ(heldUses(file, theirs.id), 0);
    restart();
    // Still 6: had the state file kept the two uses, this start would make it 8.
    EXPECT_EQ(library(0).snippets().at(0).useCount, 6);
}

TEST_F(LibrariesTest, AReadOnlyLibraryMadeEditableWritesTheUsesItHeldExactlyOnce)
{
    start();
    const Snippet theirs{.abbreviation = ".ro", .label = "", .content = "shared", .useCount = 1};
    const fs::path file = writeLibrary("team", {theirs});
    useLibraries({{file.string(), true}});
    EXPECT_EQ(typed(".ro"), "shared|");
    EXPECT_EQ(typed(".ro"), "shared|");
    settle();
    EXPECT_EQ(heldUses(file, theirs.id), 2);

    // The same file with the flag turned: from here the program may write to it.
    useLibraries({{file.string(), false}});
    settle();
    // Gives -1 for a file that cannot be decoded, which matches no expected count.
    const auto countOnDisk = [&file] {
        auto onDisk = SnippetCodec::decodeList(TempFolder::read(file));
        return std::holds_alternative<std::vector<Snippet>>(onDisk)
                   ? std::get<std::vector<Snippet>>(onDisk).at(0).useCount
                   : -1;
    };
    // The file's 1 plus the two held uses, which leave the state file in turn.
    EXPECT_EQ(countOnDisk(), 3);
    EXPECT_EQ(library(0).snippets().at(0).useCount, 3);
    EXPECT_EQ(heldUses(file, theirs.id), 0);
    EXPECT_EQ(controller->totalExpansions(), 3);
    restart();
    settle();
    EXPECT_EQ(library(0).snippets().at(0).useCount, 3);
    EXPECT_EQ(countOnDisk(), 3);
    EXPECT_EQ(typed(".ro"), "shared|");
    settle();
    // A new use now goes straight into the file.
    EXPECT_EQ(countOnDisk(), 4);
}

TEST_F(LibrariesTest, AnUndoneExpansionTakesItsUseBackFromTheLibraryThatCountedIt)
{
    struct Case {
        const char* name;
        bool readOnly;
        // The file is being mended while the snippet expands.
        bool broken;
    };
    // The three places a use can be counted: held for a read-only file, written to an editable
    // one, held while a file is broken.
    const Case cases[] = {
        {"read only", true, false}, {"editable", false, false}, {"being mended", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith({Snippet{.abbreviation = ".own", .label = "", .content = "own"}});
        const Snippet theirs{.abbreviation = ".lib", .label = "", .content = "theirs", .useCount = 1};
        const fs::path file = writeLibrary(c.name, {theirs});
        useLibraries({{file.string(), c.readOnly}});
        if (c.broken) {
            // An unfinished list, so the file cannot be parsed and the use has to be held.
            TempFolder::write(file, "[");
            platform.fileWatcher.changed(file);
            settle();
        }
        EXPECT_EQ(typed(".lib"), "theirs|");
        EXPECT_EQ(typed(".lib"), "theirs|");
        // Backspace right after an expansion undoes it. Nothing may be typed or clicked in
        // between.
        platform.keyboard.press(Key::backspace);
        platform.mainQueue.advance(kLongSeconds);
        EXPECT_EQ(platform.field.textWithCaret(), ".lib|");
        settle();
        // The file's 1 plus two uses, less the one undone.
        EXPECT_EQ(library(0).snippets().at(0).useCount, 2);
        EXPECT_EQ(controller->totalExpansions(), 2);
        // Of two held uses one was taken back. The editable library holds none, since its file has
        // the count.
        EXPECT_EQ(heldUses(file, theirs.id), c.readOnly || c.broken ? 1 : 0);
        if (c.broken) {
            // Written back with a count of 1; the one held use brings it to the 2 expected after
            // the restart.
            TempFolder::write(file, SnippetCodec::encodeList({theirs}));
            platform.fileWatcher.changed(file);
            settle();
        }
        restart();
        EXPECT_EQ(library(0).snippets().at(0).useCount, 2);
        // Takes the library out of the settings, so the next case begins without it.
        useLibraries({});
    }
}

} // namespace
} // namespace wf::testing
