/*
 * Runs the app's controller on a real snippets file in a temporary folder, with each test playing
 * the other program that edits it. A test usually writes or renames over the file, announces that
 * through fileWatcher.changed(), and advances the main queue past the settle delay. The outcome is
 * then read from the store's list, the sync's notice and the bytes on disk. Saves and long reads
 * run on other threads, so saved() or readerDone() has to come before checks that depend on them,
 * unless a test is about that very gap.
 */
#include "AppFixture.h"
#include "model/SnippetCodec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace wf::testing {
namespace {

namespace fs = std::filesystem;

// Past the settle delay, short of the store's own save delay.
constexpr double kSettleSeconds = SnippetFileSync::kSettleDelaySeconds + 0.05;
// Has to outlast the settle delay and the save delay together: some tests announce an edit and
// call only saved(), expecting both to have run out.
constexpr double kLongSeconds = 3.0;

// The counters cover only the controller that SetUp() started. A test that resets the controller
// and calls start() again does not subscribe anew, so it must not rely on them afterwards.
class OutsideEditTest : public AppFixture {
protected:
    void SetUp() override
    {
        // start() comes first because the controller exists only after it. Signals sent during
        // startup are therefore not counted, and both counters begin at zero for the test body.
        start();
        m_resets = controller->store().snippetsChanged().subscribe([this] { ++notices; });
        m_told = controller->fileSync().noticeChanged().subscribe([this] { ++told; });
    }

    // Asks the current store each time, so it may not be called between controller.reset() and
    // start().
    fs::path file() const { return controller->store().filePath(); }

    // Long past the save delay, and the writes in flight landed.
    void saved()
    {
        // Advancing lets a due save begin, and only then is there a write to wait for. In the
        // other order the wait could return before the save had started, and the test would read
        // the old file.
        platform.mainQueue.advance(kLongSeconds);
        controller->store().waitForWrites();
    }

    std::vector<Snippet> onDisk() const
    {
        // A list that fails to decode is recorded as a failure and read as empty, so the test goes
        // on to its own checks instead of throwing from std::get. ASSERT_TRUE can't be used here,
        // as it returns without a value.
        auto decoded = SnippetCodec::decodeList(TempFolder::read(file()));
        EXPECT_TRUE(std::holds_alternative<std::vector<Snippet>>(decoded));
        return std::holds_alternative<std::vector<Snippet>>(decoded) ? std::get<std::vector<Snippet>>(decoded)
                                                                     : std::vector<Snippet>{};
    }

    // Another program's edit: the list written whole to a new file renamed over the old one.
    void renameOver(const std::vector<Snippet>& snippets)
    {
        // In the same folder, so that the rename stays on one file system and swaps the whole file
        // in one step.
        const fs::path temporary = file().parent_path() / ".snippets.json.swp";
        TempFolder::write(temporary, SnippetCodec::encodeList(snippets));
        fs::rename(temporary, file());
        // This only announces the change. The caller still has to advance the queue by the settle
        // delay before the list is read.
        platform.fileWatcher.changed(file());
    }

    // Returns a changed copy of the store's current list, ids, use counts and unsaved changes
    // included; the store itself is untouched. An unknown abbreviation gives the list back as it
    // was.
    std::vector<Snippet> edited(const std::string& abbreviation, const std::string& content)
    {
        std::vector<Snippet> snippets = controller->store().snippets().toVector();
        for (Snippet& snippet : snippets) {
            if (snippet.abbreviation == abbreviation) {
                snippet.content = content;
            }
        }
        return snippets;
    }

    // Throws when there is no such snippet, which ends a test that needs it and lets others check
    // a deletion with EXPECT_THROW. Tests copy the result before changing it and hand the copy to
    // replaceSnippet().
    const Snippet& named(const std::string& abbreviation) const
    {
        for (const Snippet& snippet : controller->store().snippets()) {
            if (snippet.abbreviation == abbreviation) {
                return snippet;
            }
        }
        throw std::runtime_error("no snippet " + abbreviation);
    }

    // Counts signals that the store's list changed. Signals about the sync's message to the user
    // are counted in told.
    int notices = 0;
    int told = 0;

private:
    // Declared after the counters that the callbacks increment, so the subscriptions are destroyed
    // before them, and before the controller in the base class.
    ChangeSignal::Subscription m_resets;
    ChangeSignal::Subscription m_told;
};

TEST_F(OutsideEditTest, AFileRenamedOverIsTakenOverWithinASecondAndNotWrittenBack)
{
    // Taken before the edit, to show that the snippet is updated under its old id and not dropped
    // and added as a new one.
    const Uuid tyId = named(".ty").id;
    renameOver(edited(".ty", "Thanks a lot"));
    // Read before the queue advances, so that any write of ours, even one with the same snippets,
    // would show as a difference in the bytes.
    const std::string written = TempFolder::read(file());
    platform.mainQueue.advance(kSettleSeconds);
    EXPECT_EQ(named(".ty").content, "Thanks a lot");
    EXPECT_EQ(named(".ty").id, tyId);
    EXPECT_EQ(notices, 1);
    // Nothing was pending here, so there is no conflict to explain and no notice.
    EXPECT_EQ(told, 0);
    saved();
    // The other program's bytes stay exactly as it wrote them.
    EXPECT_EQ(TempFolder::read(file()), written);
}

TEST_F(OutsideEditTest, ATruncateThenWriteIsReadOnceTheFileIsQuiet)
{
    const std::string bytes = SnippetCodec::encodeList(edited(".seo", "rewritten in place"));
    // O_TRUNC empties the file at once and keeps it the same file, unlike renameOver(). From here
    // until the last write a reader would find it empty or cut short.
    const int fd = ::open(file().c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(SnippetFileSync::kSettleDelaySeconds / 2);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size() / 2), static_cast<ssize_t>(bytes.size() / 2));
    platform.fileWatcher.changed(file());
    // A full settle delay has now passed since the first announcement, while the file holds only
    // half its bytes. Reading here would meet a broken list and raise a notice, so the second
    // announcement must have started the delay afresh.
    platform.mainQueue.advance(SnippetFileSync::kSettleDelaySeconds / 2);
    // The second part is the size less the first half, so an odd size loses no byte: 101 bytes go
    // out as 50 and 51.
    ASSERT_EQ(::write(fd, bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2),
              static_cast<ssize_t>(bytes.size() - bytes.size() / 2));
    ::close(fd);
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    EXPECT_EQ(named(".seo").content, "rewritten in place");
    EXPECT_EQ(told, 0);
    EXPECT_EQ(notices, 1);
}

// Too long to read on the main thread: the samples with .ty edited, and fillers after them.
class LongOutsideEditTest : public OutsideEditTest {
protected:
    // Enough to push the encoded list over kReadInPlaceBytes, which longEdit() checks.
    static constexpr std::size_t kFillers = 3000;

    std::vector<Snippet> longEdit()
    {
        std::vector<Snippet> snippets = edited(".ty", "Thanks from the long list");
        for (std::size_t i = 0; i < kFillers; ++i) {
            Snippet filler;
            filler.abbreviation = ".f" + std::to_string(i);
            filler.content = "filler " + std::to_string(i);
            snippets.push_back(filler);
        }
        // Guards the premise of these tests. If the limit were raised above this size, the list
        // would be read on the main thread and nothing here would test the reader any more.
        EXPECT_GT(SnippetCodec::encodeList(snippets).size(),
                  static_cast<std::size_t>(SnippetFileSync::kReadInPlaceBytes));
        return snippets;
    }

    // What the reader's thread read joins the main queue once it is done.
    void readerDone()
    {
        // advance(0) runs what is already due without moving the clock, so the read can join while
        // no save or settle delay runs down. The flag is checked again after each pass because the
        // reader works in real time, not in the queue's.
        while (controller->fileSync().readingOutsideEdit()) {
            std::this_thread::yield();
            platform.mainQueue.advance(0);
        }
        // One more pass for work that is due by now but was not run before the flag fell.
        platform.mainQueue.advance(0);
    }
};

TEST_F(LongOutsideEditTest, IsReadOffTheMainThreadAndTakenInOnceRead)
{
    const std::string before = named(".ty").content;
    renameOver(longEdit());
    const std::string written = TempFolder::read(file());
    platform.mainQueue.advance(kSettleSeconds);
    // The settle delay only started the read: the main thread went on with the list it had.
    EXPECT_EQ(named(".ty").content, before);
    EXPECT_EQ(notices, 0);
    // Only from here may the new list appear, and it has to arrive as a single change.
    readerDone();
    EXPECT_EQ(named(".ty").content, "Thanks from the long list");
    EXPECT_EQ(controller->store().snippets().size(), Snippet::samples().size() + kFillers);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(told, 0);
    saved();
    EXPECT_EQ(TempFolder::read(file()), written);
}

TEST_F(LongOutsideEditTest, AChangeMadeWhileItIsReadIsMergedAndBothAreSaved)
{
    renameOver(longEdit());
    platform.mainQueue.advance(kSettleSeconds);
    Snippet seo = named(".seo");
    seo.content = "changed here meanwhile";
    // Falls between the start of the read and its joining, so the list being read knows nothing of
    // it. Taking that list over whole would undo this change.
    controller->store().replaceSnippet(seo);
    readerDone();
    // The file is read right after this call, without waitForWrites(), so saveNow() has to have
    // written it by the time it returns.
    controller->store().saveNow();
    const std::vector<Snippet> disk = onDisk();
    ASSERT_EQ(disk.size(), Snippet::samples().size() + kFillers);
    // A missing snippet gives an empty string, which fails the comparisons below with a readable
    // message instead of reading past the end.
    const auto content = [&](const std::string& abbreviation) {
        const auto found = std::find_if(disk.begin(), disk.end(),
                                        [&](const Snippet& one) { return one.abbreviation == abbreviation; });
        return found == disk.end() ? std::string() : found->content;
    };
    EXPECT_EQ(content(".ty"), "Thanks from the long list");
    EXPECT_EQ(content(".seo"), "changed here meanwhile");
    // The last filler, numbered from 0 to 2999, shows that the list was taken in to its end.
    EXPECT_EQ(content(".f2999"), "filler 2999");
    EXPECT_EQ(told, 0);
}

TEST_F(LongOutsideEditTest, ASaveWhileItIsReadWaitsForItAndLosesNothing)
{
    renameOver(longEdit());
    platform.mainQueue.advance(kSettleSeconds);
    Snippet seo = named(".seo");
    seo.content = "saved while reading";
    controller->store().replaceSnippet(seo);
    // There is no readerDone() before this: the save itself has to wait for the read and merge its
    // result. Writing the store's list straight away would wipe out the edit to .ty and all the
    // fillers.
    controller->store().saveNow();
    const std::vector<Snippet> disk = onDisk();
    ASSERT_EQ(disk.size(), Snippet::samples().size() + kFillers);
    EXPECT_TRUE(std::any_of(disk.begin(), disk.end(), [](const Snippet& one) {
        return one.abbreviation == ".ty" && one.content == "Thanks from the long list";
    }));
    EXPECT_TRUE(std::any_of(disk.begin(), disk.end(), [](const Snippet& one) {
        return one.abbreviation == ".seo" && one.content == "saved while reading";
    }));
}

TEST_F(LongOutsideEditTest, AnUndecodableOneMetBySaveIsKeptAsideNotOverwritten)
{
    std::string bad = SnippetCodec::encodeList(longEdit());
    // Goes in before the last bracket, the one closing the list, so the text is still well-formed
    // JSON. It fails only because a number stands where the content should be a string.
    bad.insert(bad.rfind(']'), ", {\"abbreviation\": \".x\", \"content\": 5}");
    // The steps of renameOver() by hand, since that takes snippets and would encode them properly.
    const fs::path temporary = file().parent_path() / ".snippets.json.swp";
    TempFolder::write(temporary, bad);
    fs::rename(temporary, file());
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    Snippet seo = named(".seo");
    seo.content = "saved while reading";
    controller->store().replaceSnippet(seo);
    // The save meets a read still under way whose result can't be merged. The change to .seo has
    // to be saved all the same, so the bad file is moved aside with its bytes intact.
    controller->store().saveNow();
    saved();
    ASSERT_TRUE(controller->store().movedAsidePath().has_value());
    EXPECT_EQ(TempFolder::read(*controller->store().movedAsidePath()), bad);
    EXPECT_TRUE(controller->fileSync().explainedMoveAside());
}

TEST_F(OutsideEditTest, OwnSavesNeverReload)
{
    Snippet ty = named(".ty");
    ty.content = "saved here";
    controller->store().replaceSnippet(ty);
    saved();
    ASSERT_EQ(onDisk(), controller->store().snippets());
    // Announces our own write as though it were news. The saved() that follows runs well past the
    // settle delay, so a reload would have happened by the checks.
    platform.fileWatcher.changed(file());
    saved();
    // The one signal comes from replaceSnippet().
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(told, 0);
}

TEST_F(OutsideEditTest, APendingChangeIsAppliedOnTopAndSnippetsChangedOnBothSidesAreNamed)
{
    // Here: .ty's content (unsaved yet) and one use of .seo.
    Snippet ty = named(".ty");
    ty.content = "changed here";
    controller->store().replaceSnippet(ty);
    controller->store().recordUse(named(".seo").id);
    // There: .ty's content too, .seo's content and .date's label.
    std::vector<Snippet> outside = edited(".ty", "changed there");
    // edited() copied the store's list, which already holds the use of .seo. Setting the counts to
    // 0 gives what the other program would have found in the file, so the 1 expected below comes
    // only from the use recorded here.
    for (Snippet& snippet : outside) {
        if (snippet.abbreviation == ".ty") {
            snippet.content = "changed there";
            snippet.useCount = 0;
        } else if (snippet.abbreviation == ".seo") {
            snippet.content = "seo changed there";
            snippet.useCount = 0;
        } else if (snippet.abbreviation == ".date") {
            snippet.label = "label changed there";
        }
    }
    renameOver(outside);
    platform.mainQueue.advance(kSettleSeconds);

    // Where both sides changed the same field, the change made here stands.
    EXPECT_EQ(named(".ty").content, "changed here");
    EXPECT_EQ(named(".seo").content, "seo changed there");
    EXPECT_EQ(named(".seo").useCount, 1);
    EXPECT_EQ(named(".date").label, "label changed there");
    ASSERT_EQ(told, 1);
    const std::string notice = controller->fileSync().notice().value_or("");
    // The semicolon closes the list of names, so this also checks that .ty is the only one. .seo
    // is not named: its use count changed here and its content there, and the two fit together.
    EXPECT_NE(notice.find("Both changed .ty;"), std::string::npos) << notice;
    EXPECT_EQ(notice.find(".seo"), std::string::npos) << notice;
    saved();
    EXPECT_EQ(onDisk(), controller->store().snippets());
}

TEST_F(OutsideEditTest, UseCountsFromBothSidesAddUpAndNothingEitherSideWroteIsLost)
{
    // Here: two uses of .ty, .seo's content; there: five uses of .ty, .seo's content otherwise,
    // .date deleted while it was edited here.
    controller->store().recordUse(named(".ty").id);
    controller->store().recordUse(named(".ty").id);
    Snippet seo = named(".seo");
    seo.content = "seo here";
    controller->store().replaceSnippet(seo);
    Snippet date = named(".date");
    date.label = "dated here";
    controller->store().replaceSnippet(date);
    std::vector<Snippet> outside;
    // Starts from the file, not the store. The save delay has not run out, so the file still lacks
    // the changes made above and serves as the version both sides began from.
    for (Snippet snippet : onDisk()) {
        if (snippet.abbreviation == ".ty") {
            snippet.useCount += 5;
        } else if (snippet.abbreviation == ".seo") {
            snippet.content = "seo there";
        } else if (snippet.abbreviation == ".date") {
            // Leaving the snippet out is how a deletion looks in the file.
            continue;
        }
        outside.push_back(snippet);
    }
    renameOver(outside);
    platform.mainQueue.advance(kSettleSeconds);

    // 0 at the start, 2 uses here and 5 there make 7. Taking either side's count alone would give
    // 2 or 5.
    EXPECT_EQ(named(".ty").useCount, 7);
    EXPECT_EQ(named(".seo").content, "seo here");
    // An edit wins over a deletion, so .date stays with the label given here.
    EXPECT_EQ(named(".date").label, "dated here");
    const auto& list = controller->store().snippets();
    const auto copy = std::find_if(list.begin(), list.end(),
                                   [](const Snippet& snippet) { return snippet.content == "seo there"; });
    ASSERT_NE(copy, list.end());
    // The content that did not win stays in the list as a disabled snippet marked in its label, so
    // the user can still recover it.
    EXPECT_FALSE(copy->enabled);
    EXPECT_NE(copy->label.find("(other version)"), std::string::npos) << copy->label;
    ASSERT_EQ(told, 1);
    const std::string notice = controller->fileSync().notice().value_or("");
    EXPECT_NE(notice.find("Both changed .seo;"), std::string::npos) << notice;
    EXPECT_NE(notice.find(".date was deleted on one side"), std::string::npos) << notice;
    saved();
    EXPECT_EQ(onDisk(), controller->store().snippets());
}

TEST_F(OutsideEditTest, UseCountsNeverReplaceAFileTheUserIsMendingAndJoinItOnceMended)
{
    // Copied before any use is recorded, so the mended list written later carries none of them.
    const std::vector<Snippet> before = controller->store().snippets().toVector();
    const std::string halfWritten = R"([{"abbreviation": ".ty", "content": )";
    // The list breaks off in the middle of a value, as when a file is saved half-edited.
    TempFolder::write(file(), halfWritten);
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    ASSERT_EQ(told, 1);

    // Expansions meanwhile: counted, but the file stays as the user left it.
    controller->store().recordUse(named(".ty").id);
    controller->store().recordUse(named(".ty").id);
    // Long enough for a save to come due. Use counts alone are no reason to replace or move aside
    // a file that can't be read; a changed snippet is.
    saved();
    EXPECT_EQ(TempFolder::read(file()), halfWritten);
    EXPECT_FALSE(controller->store().movedAsidePath().has_value());

    // Mended, with a label changed: both the mend and the uses are in the list and the file.
    std::vector<Snippet> mended = before;
    // .ty has no uses in this list, so the 2 expected below can come only from those held while
    // the file was broken.
    for (Snippet& snippet : mended) {
        if (snippet.abbreviation == ".seo") {
            snippet.label = "mended";
        }
    }
    renameOver(mended);
    platform.mainQueue.advance(kSettleSeconds);
    EXPECT_EQ(named(".ty").useCount, 2);
    EXPECT_EQ(named(".seo").label, "mended");
    saved();
    EXPECT_EQ(onDisk(), controller->store().snippets());
    EXPECT_FALSE(controller->store().movedAsidePath().has_value());
}

TEST_F(OutsideEditTest, UsesHeldWhileTheFileIsMendedOutliveRestartsAndJoinItOnce)
{
    const std::vector<Snippet> before = controller->store().snippets().toVector();
    const std::string halfWritten = R"([{"abbreviation": ".ty", "content": )";
    TempFolder::write(file(), halfWritten);
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    controller->store().recordUse(named(".ty").id);
    controller->store().recordUse(named(".ty").id);
    saved();

    // Restarted twice while the file is still broken: the file stays, the uses are held.
    controller.reset();
    // The new controller finds the broken file and has no list in memory from before, so the two
    // uses can reach it only through what was kept on disk.
    start();
    // Gives the restarted store time for a save, which must neither touch the broken file nor lose
    // the held uses before the second restart.
    saved();
    controller.reset();
    start();
    EXPECT_EQ(TempFolder::read(file()), halfWritten);
    ASSERT_NE(controller->store().useCountLedger(), nullptr);
    // Kept as a path, since the check after the mend is whether this very file is gone.
    const fs::path ledger = controller->store().useCountLedger()->path();
    EXPECT_TRUE(fs::exists(ledger));

    std::vector<Snippet> mended = before;
    for (Snippet& snippet : mended) {
        if (snippet.abbreviation == ".seo") {
            snippet.label = "mended";
        }
    }
    renameOver(mended);
    platform.mainQueue.advance(kSettleSeconds);
    EXPECT_EQ(named(".ty").useCount, 2);
    EXPECT_EQ(named(".seo").label, "mended");
    saved();
    EXPECT_EQ(onDisk(), controller->store().snippets());
    // Once the uses are in the snippets file the ledger has to go. Left behind, it would be added
    // again at the next start and turn 2 into 4.
    EXPECT_FALSE(fs::exists(ledger));

    // Once in the file, never counted again.
    controller.reset();
    start();
    saved();
    EXPECT_EQ(named(".ty").useCount, 2);
    EXPECT_EQ(onDisk(), controller->store().snippets());
}

TEST_F(OutsideEditTest, ConflictCopiesAreMergedPutInTheBackupsAndNamedAndAnUnreadableOneIsLeftAlone)
{
    // Recorded and saved before the other version is made, so both sides carry this use. The merge
    // has to leave the count at 1, not add it up to 2.
    controller->store().recordUse(named(".ty").id);
    saved();
    // Another machine's version: ours as written, a snippet added and one edited there.
    std::vector<Snippet> theirs = onDisk();
    theirs.push_back(Snippet{.abbreviation = ".cc", .label = "", .content = "from the other machine"});
    for (Snippet& snippet : theirs) {
        if (snippet.abbreviation == ".seo") {
            snippet.content = "seo there";
        }
    }
    const fs::path folderPath = file().parent_path();
    const fs::path copy = folderPath / "snippets.sync-conflict-20240305-120000-ABCDEF7.json";
    TempFolder::write(copy, SnippetCodec::encodeList(theirs));
    const fs::path unreadable = folderPath / "snippets (conflicted copy 2024-03-05 120000).json";
    const std::string halfWritten = R"([{"abbreviation": ".x", )";
    TempFolder::write(unreadable, halfWritten);
    // The announcement is about the snippets file; the copies beside it have to be found in the
    // same look.
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);

    EXPECT_EQ(named(".cc").content, "from the other machine");
    EXPECT_EQ(named(".seo").content, "seo there");
    EXPECT_EQ(named(".ty").useCount, 1);
    EXPECT_FALSE(fs::exists(copy));
    // The merged copy moves from the folder to the backups with its bytes unchanged.
    EXPECT_EQ(TempFolder::read(folderPath / "backups" / copy.filename()), SnippetCodec::encodeList(theirs));
    EXPECT_EQ(TempFolder::read(unreadable), halfWritten);
    ASSERT_EQ(told, 1);
    const std::string notice = controller->fileSync().notice().value_or("");
    // Inside this loop named is the loop's string and hides the fixture's method of that name.
    for (const std::string& named : {std::string(".cc"), std::string(".seo"), copy.filename().string(),
                                     unreadable.filename().string()}) {
        EXPECT_NE(notice.find(named), std::string::npos) << named << " in " << notice;
    }
    saved();
    EXPECT_EQ(onDisk(), controller->store().snippets());

    // The unreadable one is named once, not at every look.
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    EXPECT_EQ(told, 1);
}

TEST_F(OutsideEditTest, UsesOnTwoMachinesAtOnceAddUpExactlyWhicheverVersionTheSyncEngineKeeps)
{
    const fs::path copy = file().parent_path() / "snippets.sync-conflict-20240305-120000-B0B0B0B.json";
    for (const bool theirsWins : {true, false}) {
        SCOPED_TRACE(theirsWins ? "theirs kept, ours the copy" : "ours kept, theirs the copy");
        // Puts the last round's result in the file first, so the common version read next is what
        // both machines hold.
        saved();
        const std::vector<Snippet> common = onDisk();
        const std::int64_t before = named(".ty").useCount;
        controller->store().recordUse(named(".ty").id);
        controller->store().recordUse(named(".ty").id);
        saved();
        // The other machine counted three uses on the common version, under its own device.
        std::vector<Snippet> theirs = common;
        for (Snippet& snippet : theirs) {
            if (snippet.abbreviation == ".ty") {
                // The total and the device's own entry have to rise together. The device differs
                // from round to round, because emplace_back() only appends and would enter the
                // same one twice.
                snippet.useCount += 3;
                snippet.useCounts.emplace_back(theirsWins ? "B0B0B0B0B0B0B0B0" : "C0C0C0C0C0C0C0C0", 3);
            }
        }
        const fs::path temporary = file().parent_path() / ".syncthing.snippets.json.tmp";
        TempFolder::write(temporary, SnippetCodec::encodeList(theirs));
        if (theirsWins) {
            // Ours has to be moved to the copy's name first, since the next rename replaces
            // whatever stands at the file's path.
            fs::rename(file(), copy);
            fs::rename(temporary, file());
        } else {
            fs::rename(temporary, copy);
        }
        platform.fileWatcher.changed(file());
        platform.mainQueue.advance(kSettleSeconds);
        // 2 uses here and 3 there: the first round goes from 0 to 5, the second from 5 to 10. It
        // must not matter which version ended up as the copy.
        EXPECT_EQ(named(".ty").useCount, before + 5);
        EXPECT_FALSE(fs::exists(copy));
        saved();
        EXPECT_EQ(onDisk(), controller->store().snippets());
        // Both rounds use the same name for the copy, so the backup is cleared for the next one.
        fs::remove(file().parent_path() / "backups" / copy.filename());
    }
}

TEST_F(OutsideEditTest, AnotherMachinesVersionFromBeforeAnEditHereDoesNotUndoIt)
{
    saved();
    // What the other machine started from: the file before the edit and the uses here.
    const std::vector<Snippet> common = onDisk();
    Snippet ty = named(".ty");
    ty.content = "edited here";
    controller->store().replaceSnippet(ty);
    saved();
    // Each use is saved by itself, so the file has moved on several versions since the common one.
    for (int use = 0; use < 3; ++use) {
        controller->store().recordUse(named(".seo").id);
        saved();
    }
    // There: .contact deleted and a snippet added, so no version here is held whole.
    std::vector<Snippet> theirs;
    for (const Snippet& snippet : common) {
        if (snippet.abbreviation != ".contact") {
            theirs.push_back(snippet);
        }
    }
    theirs.push_back(Snippet{.abbreviation = ".new", .label = "", .content = "added there"});
    renameOver(theirs);
    platform.mainQueue.advance(kSettleSeconds);
    // Their .ty still has the text from before the edit here, so it counts as unchanged there and
    // not as a newer edit. The missing .contact and the added .new are real changes and are taken
    // in.
    EXPECT_EQ(named(".ty").content, "edited here");
    EXPECT_EQ(named(".new").content, "added there");
    EXPECT_THROW(named(".contact"), std::runtime_error);
    EXPECT_EQ(named(".seo").useCount, 3);
    saved();
    EXPECT_EQ(onDisk(), controller->store().snippets());
}

TEST_F(OutsideEditTest, AConflictCopyLeftWhileWrenfoldWasNotRunningIsMergedAtStart)
{
    saved();
    std::vector<Snippet> theirs = onDisk();
    theirs.erase(std::remove_if(theirs.begin(), theirs.end(),
                                [](const Snippet& snippet) { return snippet.abbreviation == ".date"; }),
                 theirs.end());
    theirs.push_back(Snippet{.abbreviation = ".dd", .label = "", .content = "made elsewhere"});
    // Worked out while the controller still exists, because file() asks its store.
    const fs::path copy = file().parent_path() / "snippets (Ann's conflicted copy 2024-03-05).json";
    controller.reset();
    TempFolder::write(copy, SnippetCodec::encodeList(theirs));
    // The checks follow without an announcement or an advance in the test: the merge belongs to
    // starting up.
    start();
    EXPECT_EQ(named(".dd").content, "made elsewhere");
    EXPECT_THROW(named(".date"), std::runtime_error);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(file().parent_path() / "backups" / copy.filename()));
    saved();
    EXPECT_EQ(onDisk(), controller->store().snippets());
}

TEST_F(OutsideEditTest, AMergeStoppedOnAConflictIsNamedAndLeftAsItIs)
{
    std::string markers = SnippetCodec::encodeList(edited(".ty", "ours"));
    // Depends on how the encoder indents. The spaces are part of the search so that the marker
    // goes in at the start of the line, and the assertion prints the text should that layout
    // change.
    const std::size_t at = markers.find("    \"content\": \"ours\"");
    ASSERT_NE(at, std::string::npos) << markers;
    markers.replace(at, 0, "<<<<<<< HEAD\n");
    // Goes in after the line break that ends our content line, which leaves our line between the
    // first marker and the separator, and theirs between the separator and the last marker.
    markers.replace(markers.find('\n', markers.find("\"content\": \"ours\"")) + 1, 0,
                    "=======\n    \"content\": \"theirs\",\n>>>>>>> origin/main\n");
    TempFolder::write(file(), markers);
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    ASSERT_EQ(told, 1);
    const std::string notice = controller->fileSync().notice().value_or("");
    EXPECT_NE(notice.find("merge that stopped on a conflict"), std::string::npos) << notice;
    EXPECT_NE(notice.find("git diff snippets.json"), std::string::npos) << notice;
    // A use alone must not overwrite the markers, or the user would lose the merge still to be
    // resolved.
    controller->store().recordUse(named(".ty").id);
    saved();
    EXPECT_EQ(TempFolder::read(file()), markers);
}

TEST_F(OutsideEditTest, AnEditLandingAfterOurWriteButBeforeItIsCollectedIsTakenIn)
{
    controller->store().recordUse(named(".ty").id);
    // Just enough to start the save. saved() would advance further and wait, and the gap this test
    // is about would be gone.
    platform.mainQueue.advance(SnippetStore::kSaveDelaySeconds);
    // Our write lands on its thread; its result is collected only a moment later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto landed = [this] {
        // Polls the real file while the write may be under way. This relies on the store swapping
        // in a whole file, since a half-written list would fail the expectation in onDisk().
        for (const Snippet& snippet : onDisk()) {
            if (snippet.abbreviation == ".ty") {
                return snippet.useCount == 1;
            }
        }
        return false;
    };
    // The write runs in real time on its own thread, so the loop sleeps and does not advance the
    // queue, which could collect the result too early. The deadline turns a write that never lands
    // into a failure.
    while (!landed() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(landed());
    // In between, a pull writes the file in place, as git does.
    const std::string pulled = SnippetCodec::encodeList(edited(".seo", "pulled"));
    // This list comes from the store and already includes the use of .ty, so the count has to stay
    // 1; adding our use on top again would give 2.
    TempFolder::write(file(), pulled);
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    EXPECT_EQ(named(".seo").content, "pulled");
    EXPECT_EQ(named(".ty").useCount, 1);
}

TEST_F(OutsideEditTest, AnEditNotSeenYetIsTakenInBeforeASaveCouldOverwriteIt)
{
    Snippet ty = named(".ty");
    ty.content = "changed here";
    controller->store().replaceSnippet(ty);
    // Renamed over, but the watch has not spoken yet when the save is due.
    const fs::path temporary = file().parent_path() / ".snippets.json.swp";
    // edited() copies the store's list, so .ty reads "changed here" on both sides. There is no
    // conflict, and no notice is expected.
    TempFolder::write(temporary, SnippetCodec::encodeList(edited(".seo", "changed there")));
    fs::rename(temporary, file());
    // changed() is never called here, so the save has to look at the file itself before replacing
    // it.
    saved();
    EXPECT_EQ(named(".seo").content, "changed there");
    EXPECT_EQ(named(".ty").content, "changed here");
    EXPECT_EQ(onDisk(), controller->store().snippets());
    EXPECT_EQ(told, 0);
}

TEST_F(OutsideEditTest, AnEditLandingAfterTheCheckBeforeOurSaveIsMergedAfterItsRename)
{
    saved();
    // The other program writes while our write is on its way, after any look we could take.
    std::vector<Snippet> theirs = controller->store().snippets().toVector();
    theirs.push_back(Snippet{.abbreviation = ".late", .label = "", .content = "written meanwhile"});
    bool wroteOnce = false;
    // Called with the target path before the store puts its new file there. It uses the test's
    // locals by reference, so writes have to be waited for while they are in scope.
    controller->store().setBeforeReplace([&](const fs::path& target, std::chrono::system_clock::time_point) {
        // Only the first save meets a foreign edit. Otherwise the save of the merged list would
        // meet one too, and the file would not settle.
        if (!std::exchange(wroteOnce, true)) {
            const fs::path temporary = target.parent_path() / ".snippets.json.swp";
            TempFolder::write(temporary, SnippetCodec::encodeList(theirs));
            fs::rename(temporary, target);
        }
    });
    controller->store().recordUse(named(".ty").id);
    // The first round makes our write and meets the edit; the second leaves time for the merged
    // list to be saved.
    saved();
    saved();
    ASSERT_TRUE(wroteOnce);
    EXPECT_EQ(named(".late").content, "written meanwhile");
    EXPECT_EQ(named(".ty").useCount, 1);
    EXPECT_EQ(onDisk(), controller->store().snippets());
    // Files named with .saving- must not stay in the folder once the merged list is saved.
    const auto leftovers =
        std::count_if(fs::directory_iterator(file().parent_path()), fs::directory_iterator(),
                      [](const fs::directory_entry& entry) {
                          return entry.path().filename().string().find(".saving-") != std::string::npos;
                      });
    EXPECT_EQ(leftovers, 0);
}

TEST_F(OutsideEditTest, AnUndecodableEditIsNotTakenOverAndKeptAsideOnlyWhenWrenfoldChangesASnippet)
{
    const std::vector<Snippet> before = controller->store().snippets().toVector();
    // Well-formed JSON whose second entry has no content. The notice counts entries from 1, so it
    // speaks of element 2.
    const std::string bad = R"([{"abbreviation": ".a", "content": "x"}, {"abbreviation": ".b"}])";
    TempFolder::write(file(), bad);
    platform.fileWatcher.changed(file());
    // Runs past both delays, so a write-back of the old list would have replaced the bad file by
    // now.
    saved();
    EXPECT_EQ(controller->store().snippets(), before);
    ASSERT_EQ(told, 1);
    EXPECT_NE(controller->fileSync().notice()->find("element 2: \"content\" is missing"), std::string::npos)
        << *controller->fileSync().notice();
    EXPECT_EQ(TempFolder::read(file()), bad);

    // Mended outside: taken over.
    renameOver(edited(".ty", "mended"));
    platform.mainQueue.advance(kSettleSeconds);
    EXPECT_EQ(named(".ty").content, "mended");

    // Broken again, then a change here: the broken file is kept aside, not overwritten.
    TempFolder::write(file(), bad);
    platform.fileWatcher.changed(file());
    platform.mainQueue.advance(kSettleSeconds);
    Snippet ty = named(".ty");
    ty.content = "changed here";
    controller->store().replaceSnippet(ty);
    // A changed snippet has to be saved, unlike mere use counts, so the unreadable file makes way
    // under another name with its bytes intact.
    saved();
    ASSERT_TRUE(controller->store().movedAsidePath().has_value());
    EXPECT_EQ(TempFolder::read(*controller->store().movedAsidePath()), bad);
    EXPECT_TRUE(controller->fileSync().explainedMoveAside());
    EXPECT_NE(
        controller->fileSync().notice()->find(controller->store().movedAsidePath()->filename().string()),
        std::string::npos);
    EXPECT_EQ(onDisk(), controller->store().snippets());
}

} // namespace
} // namespace wf::testing
