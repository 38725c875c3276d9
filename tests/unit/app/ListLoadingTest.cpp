/*
 * Checks the time between the program's start and the arrival of its snippet list. startLoading()
 * writes a list and creates a controller that does not have it yet; listArrives() reads the file
 * on the test's own thread and hands over the outcome, so a test decides what happens before and
 * after that moment. What was typed meanwhile must be matched once on arrival, if it still stands
 * before the caret, and nothing may be written until then. An edit from outside during the read
 * must win over the list that was read.
 */
#include "AppFixture.h"
#include "model/SnippetCodec.h"
#include "model/SnippetStore.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace wf::testing {
namespace {

namespace fs = std::filesystem;

// Simulated seconds, long enough for an expansion to run its course.
constexpr double kLongSeconds = 5.0;
constexpr std::size_t kSnippetsBeforeSignature = 5000;
const char* const kSignature = "Kind regards, Ana";

// A long list whose last snippet is ".sig", so only the whole list can match it.
std::vector<Snippet> longList()
{
    std::vector<Snippet> snippets;
    for (std::size_t i = 0; i < kSnippetsBeforeSignature; ++i) {
        Snippet filler;
        filler.abbreviation = ".f" + std::to_string(i);
        filler.content = "filler " + std::to_string(i);
        snippets.push_back(filler);
    }
    Snippet signature;
    signature.abbreviation = ".sig";
    signature.content = kSignature;
    snippets.push_back(signature);
    return snippets;
}

// The program started with the list still to be read, as the real one starts.
class ListLoadingTest : public AppFixture {
protected:
    fs::path file() const { return folder.path() / "Wrenfold" / "snippets.json"; }

    void startLoading(const std::vector<Snippet>& snippets)
    {
        // The file has to be there before the controller is created; the first-run test leaves
        // this step out.
        TempFolder::write(file(), SnippetCodec::encodeList(snippets));
        controller = AppController::createLoading(platform.services());
    }

    // The read on another thread, its outcome handed over.
    void listArrives() { controller->listLoaded(SnippetStore::readFile(file())); }

    // Every entry under the data folder, with its bytes for files.
    std::vector<std::string> dataOnDisk() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "Wrenfold")) {
            // Folders are listed by path alone, so a new empty file or folder shows up as a
            // difference too.
            entries.push_back(entry.path().string() +
                              (entry.is_regular_file() ? " " + TempFolder::read(entry.path()) : ""));
        }
        // Directory iteration has no fixed order, and two snapshots are compared entry by entry.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

struct TypedWhileLoadingCase {
    const char* name;
    // What the user does before the list is in.
    std::function<void(SimPlatform&, AppController&)> meanwhile;
    // The field once the list is in and the expansion, if any, is over.
    std::string fieldAfter;
};

// GoogleTest finds this by its name and argument type and shows the case's name in messages
// instead of raw bytes.
void PrintTo(const TypedWhileLoadingCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypedWhileLoading : public ListLoadingTest,
                          public ::testing::WithParamInterface<TypedWhileLoadingCase> {};

TEST_P(TypedWhileLoading, IsMatchedOnceWhenTheListIsIn)
{
    startLoading(longList());
    GetParam().meanwhile(platform, *controller);
    // However long the list takes, what was typed has to wait for it.
    platform.mainQueue.advance(kLongSeconds);
    EXPECT_EQ(platform.keyPoster.transcript(), "") << "nothing expands before the list is in";

    listArrives();
    platform.mainQueue.advance(kLongSeconds);
    EXPECT_EQ(platform.field.textWithCaret(), GetParam().fieldAfter);
    // The expected text tells whether an expansion is due: with the signature in it one use must
    // be counted, otherwise none.
    const bool expanded = GetParam().fieldAfter.find(kSignature) != std::string::npos;
    EXPECT_EQ(useCount(".sig"), expanded ? 1 : 0);
}

// The first case leaves the abbreviation right before the caret, so it expands. In each other case
// something comes after it that must cancel the match, though ".sig" is still in the field.
INSTANTIATE_TEST_SUITE_P(
    App, TypedWhileLoading,
    ::testing::Values(
        TypedWhileLoadingCase{"Completed", [](SimPlatform& p, AppController&) { p.keyboard.type("Hi .sig"); },
                              std::string("Hi ") + kSignature + "|"},
        TypedWhileLoadingCase{
            "TypedPast", [](SimPlatform& p, AppController&) { p.keyboard.type("Hi .sig "); }, "Hi .sig |"},
        TypedWhileLoadingCase{"ThenTheCaretMoved",
                              [](SimPlatform& p, AppController&) {
                                  p.keyboard.type("Hi .sig");
                                  // The caret now stands between "i" and "g", so the text before
                                  // it ends in ".si".
                                  p.keyboard.press(Key::leftArrow);
                              },
                              "Hi .si|g"},
        TypedWhileLoadingCase{"ThenAClick",
                              [](SimPlatform& p, AppController&) {
                                  p.keyboard.type("Hi .sig");
                                  // The click leaves the text as it is, but the caret may be
                                  // elsewhere now, so what was typed no longer counts.
                                  p.mouse.press();
                              },
                              "Hi .sig|"},
        TypedWhileLoadingCase{"ThenPaused",
                              [](SimPlatform& p, AppController& c) {
                                  p.keyboard.type("Hi .sig");
                                  // Paused before the list arrives, so the arrival must not expand
                                  // anything either.
                                  c.setPaused(true);
                              },
                              "Hi .sig|"}));

TEST_F(ListLoadingTest, AnAbbreviationBegunWhileLoadingAndEndedAfterExpands)
{
    startLoading(longList());
    // The beginning typed before the arrival has to be remembered, or the "g" alone would match
    // nothing.
    platform.keyboard.type("Hi .si");
    listArrives();
    platform.keyboard.type("g");
    platform.mainQueue.advance(kLongSeconds);
    EXPECT_EQ(platform.field.textWithCaret(), std::string("Hi ") + kSignature + "|");
}

TEST_F(ListLoadingTest, NothingReachesTheDiskBeforeTheListIsIn)
{
    startLoading(longList());
    // Taken after the start, so whatever creating the controller wrote is part of the comparison.
    const auto before = dataOnDisk();
    platform.keyboard.type("Hi .sig");
    platform.mainQueue.advance(kLongSeconds);
    // What quitting and the termination signals do.
    controller->store().saveNow();
    // The abbreviation is waiting and a save was asked for, yet an empty list must not replace the
    // 5001 snippets in the file.
    EXPECT_EQ(dataOnDisk(), before);
    EXPECT_FALSE(controller->store().hasUnsavedChanges());

    listArrives();
    platform.mainQueue.advance(kLongSeconds);
    controller->store().saveNow();
    auto saved = SnippetCodec::decodeList(TempFolder::read(file()));
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(saved));
    const auto& snippets = std::get<std::vector<Snippet>>(saved);
    ASSERT_EQ(snippets.size(), kSnippetsBeforeSignature + 1);
    // The waiting abbreviation expanded on arrival, and its use is saved with the whole list.
    EXPECT_EQ(snippets.back().useCount, 1);
}

TEST_F(ListLoadingTest, AFirstRunWritesTheSamplesOnlyOnceTheyAreIn)
{
    // No file was written before, so the read finds none and the samples take its place.
    controller = AppController::createLoading(platform.services());
    platform.mainQueue.advance(kLongSeconds);
    controller->store().saveNow();
    EXPECT_FALSE(fs::exists(file()));

    listArrives();
    // Read without advancing the queue or saving, so the samples must be on disk by the time
    // listLoaded() returns.
    auto saved = SnippetCodec::decodeList(TempFolder::read(file()));
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(saved));
    EXPECT_EQ(std::get<std::vector<Snippet>>(saved).size(), Snippet::samples().size());
}

TEST_F(ListLoadingTest, AnOutsideEditDuringTheReadIsTakenOverOnceTheListIsIn)
{
    startLoading(longList());
    // Read before the edit and handed over after it, so this outcome is out of date on arrival.
    LoadedSnippets read = SnippetStore::readFile(file());
    // Another program renames its version over the file after the read.
    std::vector<Snippet> edited = longList();
    edited.back().content = "Best, Ana";
    // In the same folder, so the rename replaces the file in one step and no half-written list is
    // ever seen.
    const fs::path temporary = file().parent_path() / ".snippets.json.swp";
    TempFolder::write(temporary, SnippetCodec::encodeList(edited));
    fs::rename(temporary, file());
    // The change is reported while the list is still missing; it must be remembered until there is
    // one to update.
    platform.fileWatcher.changed(file());

    controller->listLoaded(std::move(read));
    platform.mainQueue.advance(kLongSeconds);
    // A list this long is read on a thread of its own; what it read joins the queue after.
    while (controller->fileSync().readingOutsideEdit()) {
        // Yielding gives the reading thread time, and advancing by 0 runs what it queued without
        // moving the simulated clock.
        std::this_thread::yield();
        platform.mainQueue.advance(0);
    }
    EXPECT_EQ(controller->store().snippets().back().content, "Best, Ana");
    platform.keyboard.type(" .sig");
    platform.mainQueue.advance(kLongSeconds);
    controller->store().saveNow();
    auto saved = SnippetCodec::decodeList(TempFolder::read(file()));
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(saved));
    EXPECT_EQ(std::get<std::vector<Snippet>>(saved).back().content, "Best, Ana");
    // The use is counted on the edited snippet, and saving it does not bring the old text back.
    EXPECT_EQ(std::get<std::vector<Snippet>>(saved).back().useCount, 1);
}

} // namespace
} // namespace wf::testing
