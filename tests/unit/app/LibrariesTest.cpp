#include "AppFixture.h"
#include "model/SnippetCodec.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wf::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kLongSeconds = 3.0;

class LibrariesTest : public AppFixture {
protected:
    // A snippets file of another program's making, as a team's shared folder holds it.
    fs::path writeLibrary(const std::string& name, const std::vector<Snippet>& snippets)
    {
        const fs::path file = folder.path() / "shared" / name / "snippets.json";
        fs::create_directories(file.parent_path());
        TempFolder::write(file, SnippetCodec::encodeList(snippets));
        return file;
    }

    void useLibraries(const std::vector<LibraryChoice>& libraries)
    {
        Settings settings = controller->settings().settings();
        settings.setLibraries(libraries);
        ASSERT_FALSE(controller->settings().save(settings));
    }

    SnippetStore& library(std::size_t position)
    {
        return controller->libraries().all().at(position)->store();
    }

    // Types the text into an empty field and lets the expansion run its course.
    std::string typed(const std::string& text)
    {
        platform.field.setText("");
        platform.mouse.press();
        platform.keyboard.type(text);
        platform.mainQueue.advance(kLongSeconds);
        return platform.field.textWithCaret();
    }

    void settle()
    {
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
    EXPECT_EQ(library(0).snippets()[0].useCount, 2);
    EXPECT_EQ(controller->totalExpansions(), 2);
    EXPECT_EQ(TempFolder::read(file), bytes);

    controller->libraries().saveNow();
    controller.reset();
    start();
    EXPECT_EQ(library(0).snippets()[0].useCount, 2);

    // The team changes the text and its own count; ours are still added on top.
    std::vector<Snippet> edited = library(0).snippets().toVector();
    edited[0].content = "shared, edited";
    edited[0].useCount = 5;
    const std::string editedBytes = SnippetCodec::encodeList(edited);
    TempFolder::write(file, editedBytes);
    platform.fileWatcher.changed(file);
    settle();
    EXPECT_EQ(library(0).snippets()[0].content, "shared, edited");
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
    controller->libraries().saveNow();
    controller.reset();
    start();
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
    EXPECT_EQ(kept[0].useCount, 1);
    EXPECT_EQ(controller->store().snippets().size(), 1U);
    EXPECT_EQ(controller->totalExpansions(), 3);
    EXPECT_EQ(typed(".lib"), ".lib|");
}

} // namespace
} // namespace wf::testing
