/*
 * Exercises SnippetStore through loading, editing, merging and saving, checking both the list in
 * memory and the bytes on disk. A typical test writes a starting file, creates a store over it,
 * changes the list, lets virtual time pass with settle, then compares fileSnippets() with the
 * store. The delayed save sits on the simulated queue until that queue is advanced, so the pending
 * count shows whether a change scheduled one. Starting contents go in before create(), since that
 * is when the store loads them. Parameterised suites cover undecodable files, duplicate ids,
 * statistics and the numbering of new snippets.
 */
#include "model/SnippetStore.h"

#include "model/SnippetCodec.h"
#include "support/StoreFolderTest.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace wf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The ends of the 64-bit range, for the tests in which counts and sums must stop rather than
// overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// The simulated clock begins at 2026-12-22 01:02:03; the undecodable-file test derives a file name
// from it, so changing it changes that expected name.
const system_clock::time_point kStart = sys_days{year{2026} / 12 / 22} + hours{1} + minutes{2} + seconds{3};
// The same word in two encodings: here the last letter is the single code point U+00E9, below it
// is a plain e followed by the combining accent U+0301. They are canonically equivalent but differ
// as bytes.
const std::string kComposed = "caf\xC3\xA9";
const std::string kDecomposed = "cafe\xCC\x81";

// The id is left to Snippet's own default, and tests that look snippets up by id rely on two made
// here having different ones.
Snippet snippet(std::string abbreviation, std::string content = "body", std::int64_t useCount = 0,
                bool enabled = true)
{
    return Snippet{.abbreviation = std::move(abbreviation),
                   .label = "",
                   .content = std::move(content),
                   .enabled = enabled,
                   .useCount = useCount};
}

// Generic because the store's list is not a std::vector, while the tests also pass plain vectors.
std::vector<std::string> abbreviationsOf(const auto& snippets)
{
    std::vector<std::string> abbreviations;
    abbreviations.reserve(snippets.size());
    for (const auto& s : snippets) {
        abbreviations.push_back(s.abbreviation);
    }
    return abbreviations;
}

// Starts the clock at kStart and hides the base seeded() with one that also checks the round trip
// through the file. Lists that the store alters on loading, such as those with duplicate ids,
// cannot go through it.
class SnippetStoreTest : public StoreFolderTest {
protected:
    SnippetStoreTest() : StoreFolderTest(kStart) {}

    // A store loaded from a file that holds these snippets, checked to hold them as written.
    std::shared_ptr<SnippetStore> seeded(const std::vector<Snippet>& snippets)
    {
        // The qualification matters: an unqualified call would find this method again and recurse
        // without end.
        auto store = StoreFolderTest::seeded(snippets);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(store->snippets(), snippets);
        return store;
    }
};

TEST_F(SnippetStoreTest, FirstRunWritesTheSamplesWithTheIdsInMemory)
{
    auto store = create();
    EXPECT_EQ(store->filePath(), file());
    EXPECT_EQ(store->snippets(), Snippet::samples());
    // Comparing with a fresh samples() call works because the samples keep the same ids from call
    // to call.
    EXPECT_EQ(fileSnippets(), Snippet::samples());
    // The first write does not go through the delayed save, so nothing is left on the queue.
    EXPECT_EQ(m_queue.pendingCount(), 0U);
}

TEST_F(SnippetStoreTest, AnEmptyListLoadsEmptyAndIsNotRewritten)
{
    // The odd spacing makes a rewrite visible, as a re-encoded list would not reproduce it. An
    // empty list is a valid choice of the user and must not bring the samples back.
    TempFolder::write(file(), " [\n ] ");
    auto store = create();
    EXPECT_TRUE(store->snippets().empty());
    EXPECT_EQ(TempFolder::read(file()), " [\n ] ");
    EXPECT_EQ(m_queue.pendingCount(), 0U);
}

struct UndecodableCase {
    const char* name;
    std::string bytes;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show the case name instead of a dump of the struct's bytes.
void PrintTo(const UndecodableCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetStoreUndecodable : public SnippetStoreTest,
                                public testing::WithParamInterface<UndecodableCase> {};

// The user's bytes survive two stages: loading leaves them in place while the samples stand in,
// and the first real change moves them aside before anything is written under the original name.
TEST_P(SnippetStoreUndecodable, IsLeftAtCreationAndMovedAsideBeforeTheFirstSave)
{
    const std::string& bytes = GetParam().bytes;
    TempFolder::write(file(), bytes);
    auto store = create();
    // Declared before the subscription so that it outlives the callback that holds a reference to
    // it.
    int notices = 0;
    auto subscription = store->fileMovedAside().subscribe([&] { ++notices; });
    EXPECT_EQ(store->snippets(), Snippet::samples());
    // Far longer than the save delay, which shows that falling back to the samples does not count
    // as a change to be saved. It also moves the clock to 01:02:13.
    settle(*store, 10);
    EXPECT_EQ(TempFolder::read(file()), bytes);
    EXPECT_FALSE(store->movedAsidePath().has_value());

    store->recordUse(Snippet::samples()[0].id);
    settle(*store, SnippetStore::kSaveDelaySeconds);
    // The suffix is the virtual time of the move: 01:02:03 plus the 10 seconds above gives 010213,
    // and the save delay, under a second, does not reach the next one.
    const fs::path aside = folder() / "snippets.json.unreadable-20261222-010213";
    EXPECT_EQ(store->movedAsidePath(), aside);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(TempFolder::read(aside), bytes);
    EXPECT_EQ(fileSnippets(), store->snippets());

    // The file now holds what the store wrote, so a second save must replace it without another
    // move or notice.
    store->recordUse(Snippet::samples()[0].id);
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_EQ(notices, 1);
    // Entries come back sorted, and the plain name precedes the longer one that begins with it.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"snippets.json", aside.filename().string()}));
    EXPECT_EQ(fileSnippets()[0].useCount, 2);
}

// One bad element is enough to reject a whole list, as SecondLacksContent shows; dropping just
// that element would lose it at the next save. The bytes FF and FE cannot occur in UTF-8. Case
// names become part of the test names, so they may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Model, SnippetStoreUndecodable,
    testing::Values(UndecodableCase{"NotJson", "[{\"abbreviation\": "},
                    UndecodableCase{"NotAList", "{\"abbreviation\": \".a\", \"content\": \"b\"}"},
                    UndecodableCase{"SecondLacksContent",
                                    R"([{"abbreviation": ".a", "content": "b"}, {"abbreviation": ".b"}])"},
                    UndecodableCase{"NotUtf8", "[\xFF\xFE]"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SnippetStoreTest, AnUndecodableFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    const std::string bytes = "not json";
    TempFolder::write(file(), bytes);
    auto store = create();
    int notices = 0;
    auto subscription = store->fileMovedAside().subscribe([&] { ++notices; });
    // Locked after creation, so loading works and the move is what fails: renaming a file needs
    // write access to its folder.
    if (!m_folder.lock(folder())) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    // If the move fails, the save has to be given up as well, since writing would destroy the one
    // copy of the user's bytes.
    EXPECT_EQ(TempFolder::read(file()), bytes);
    EXPECT_FALSE(store->movedAsidePath().has_value());
    EXPECT_EQ(notices, 0);

    m_folder.unlock(folder());
    // No new change is made here, so the earlier one must still count as unsaved after its failed
    // attempt. The move and the write then both happen within this call.
    store->saveNow();
    ASSERT_TRUE(store->movedAsidePath().has_value());
    EXPECT_EQ(TempFolder::read(*store->movedAsidePath()), bytes);
    EXPECT_EQ(fileSnippets(), store->snippets());
    EXPECT_EQ(notices, 1);
}

TEST_F(SnippetStoreTest, TenChangesInABurstGiveOneWriteOfTheLastState)
{
    TempFolder::write(file(), "[]");
    auto store = create();
    // Each change restarts the delay. Changes come at 0.0, 0.1 and so on to 0.9 seconds, so a
    // delay counted from the first one would have written the file during the loop.
    for (int i = 1; i <= 10; ++i) {
        store->addNew();
        // No time passes after the tenth change, so the waits below measure the delay from the
        // last change alone.
        if (i < 10) {
            settle(*store, 0.1);
        }
        EXPECT_EQ(TempFolder::read(file()), "[]") << "after change " << i;
    }
    // Brackets the delay: still nothing 0.399 seconds after the last change, written once 0.4 is
    // reached.
    settle(*store, 0.399);
    EXPECT_EQ(TempFolder::read(file()), "[]");
    settle(*store, 0.001);
    const auto written = fileSnippets();
    EXPECT_EQ(written, store->snippets());
    EXPECT_EQ(written.size(), 10U);
    EXPECT_EQ(m_queue.pendingCount(), 0U);
}

TEST_F(SnippetStoreTest, SaveNowWritesAPendingChangeAtOnceAndNothingElse)
{
    auto store = seeded({snippet(".a")});
    // Changed by hand while the program runs: without a change of ours it stays.
    TempFolder::write(file(), "[ ]");
    store->saveNow();
    EXPECT_EQ(TempFolder::read(file()), "[ ]");

    store->addNew();
    store->saveNow();
    // The write did not depend on virtual time moving on.
    EXPECT_EQ(m_queue.elapsedSeconds(), 0.0);
    EXPECT_EQ(fileSnippets(), store->snippets());
    // The delayed save scheduled by addNew stays on the queue even though saveNow has already
    // written the change.
    EXPECT_EQ(m_queue.pendingCount(), 1U);
}

TEST_F(SnippetStoreTest, APendingSaveDoesNothingOnceTheStoreIsGone)
{
    TempFolder::write(file(), "[]");
    auto store = create();
    store->addNew();
    // The queued save must neither keep the store alive nor touch it once destroyed; if it did
    // keep it alive, the file would change below.
    store.reset();
    // Advances the queue directly because settle needs a store to wait on. One second is well past
    // the save delay.
    m_queue.advance(1);
    EXPECT_EQ(TempFolder::read(file()), "[]");
}

TEST_F(SnippetStoreTest, WritesGoThroughASymbolicLink)
{
    const fs::path real = m_folder.path() / "dotfiles" / "snippets.json";
    TempFolder::write(real, "[]");
    fs::create_directories(folder());
    // A rename onto the link's own path would replace the link with a regular file and leave the
    // real file stale, so the store has to write to the target.
    fs::create_symlink(real, file());
    auto store = create();
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fileSnippets(), store->snippets());
}

TEST_F(SnippetStoreTest, AFailedWriteKeepsTheListAndLeavesNoTemporaryFile)
{
    TempFolder::write(file(), "[]");
    auto store = create();
    if (!m_folder.lock(folder())) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    // The failed save costs nothing in memory, and the change stays unsaved so that saveNow can
    // write it once the folder is writable again.
    EXPECT_EQ(TempFolder::read(file()), "[]");
    EXPECT_EQ(abbreviationsOf(store->snippets()), std::vector<std::string>{".new1"});

    m_folder.unlock(folder());
    store->saveNow();
    EXPECT_EQ(fileSnippets(), store->snippets());
}

TEST_F(SnippetStoreTest, AFailedRenameRemovesItsTemporaryFile)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only a privileged user can make a file that a rename cannot replace";
    }
    TempFolder::write(file(), "[]");
    auto store = create();
    // Locks the file and not its folder, so a temporary file can still be created beside it and
    // the failure comes at the rename.
    if (!m_folder.lock(file())) {
        GTEST_SKIP() << "the file system has no immutable files";
    }
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_EQ(TempFolder::read(file()), "[]");
    // The temporary file would show up here as a second entry.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"snippets.json"});
}

TEST_F(SnippetStoreTest, AFirstRunWriteThatFailsIsMadeUpByTheNextSave)
{
    // The folder has to exist before it can be locked; the store then finds no file in it and
    // takes the first-run path.
    fs::create_directories(folder());
    if (!m_folder.lock(folder())) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    auto store = create();
    EXPECT_EQ(store->snippets(), Snippet::samples());
    EXPECT_FALSE(fs::exists(file()));
    m_folder.unlock(folder());
    // Nothing was changed since creation, so the failed first write itself must have left the
    // samples marked as unsaved.
    store->saveNow();
    EXPECT_EQ(fileSnippets(), Snippet::samples());
}

TEST_F(SnippetStoreTest, WithoutAFolderTheSamplesLiveInMemory)
{
    // Without a folder, saving must be harmless both by delay and by saveNow.
    auto store = SnippetStore::create(m_queue, m_clock, m_log, std::nullopt);
    EXPECT_EQ(store->snippets(), Snippet::samples());
    EXPECT_TRUE(store->filePath().empty());
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    store->saveNow();
    // The four samples and the one added.
    EXPECT_EQ(store->snippets().size(), 5U);
}

TEST_F(SnippetStoreTest, RecordUseCountsTheSnippetWithTheIdAndNothingForAnUnknownId)
{
    const Snippet used = snippet(".a");
    auto store = seeded({snippet(".x"), used});
    int notices = 0;
    auto subscription = store->snippetsChanged().subscribe([&] { ++notices; });

    // An unknown id must not even cause a notice or a scheduled save, unlike remove, which assigns
    // in either case.
    store->recordUse(Uuid::random());
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(m_queue.pendingCount(), 0U);

    store->recordUse(used.id);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(store->totalExpansions(), 1);
    EXPECT_EQ(store->snippets()[1].useCount, 1);
    EXPECT_EQ(store->snippets()[0].useCount, 0);
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_EQ(fileSnippets(), store->snippets());
}

struct DuplicateIdCase {
    const char* name;
    // Into the store by loading a file (true) or by assigning the list (false).
    bool fromFile;
};

void PrintTo(const DuplicateIdCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetStoreDuplicateIds : public SnippetStoreTest,
                                 public testing::WithParamInterface<DuplicateIdCase> {};

// Ids are how recordUse and remove find a snippet, so two snippets sharing one could not be told
// apart. The first holder keeps the id and later ones get new ones.
TEST_P(SnippetStoreDuplicateIds, GiveEveryLaterDuplicateAFreshIdSoEachSnippetIsItself)
{
    const Uuid shared = Uuid::random();
    std::vector<Snippet> list{snippet(".aaa", "a", 2), snippet(".bbb", "b", 5), snippet(".ccc"),
                              snippet(".ddd")};
    list[0].id = shared;
    list[1].id = shared;
    // The third snippet keeps its own id, so the duplicates are not all adjacent.
    list[3].id = shared;
    std::shared_ptr<SnippetStore> store;
    if (GetParam().fromFile) {
        // Written directly, because seeded() expects the list to load unchanged and these ids do
        // not.
        TempFolder::write(file(), SnippetCodec::encodeList(list));
        store = create();
    } else {
        store = seeded({});
        store->setSnippets(list);
    }
    const auto& loaded = store->snippets();
    ASSERT_EQ(abbreviationsOf(loaded), abbreviationsOf(list));
    EXPECT_EQ(loaded[0].id, shared);
    EXPECT_NE(loaded[1].id, shared);
    EXPECT_NE(loaded[3].id, shared);
    EXPECT_NE(loaded[1].id, loaded[3].id);
    EXPECT_EQ(loaded[1].useCount, 5);

    // Taken as a copy before the calls below change the list.
    const Uuid second = loaded[1].id;
    store->recordUse(second);
    // The use goes to the second snippet alone: its count rises from 5 to 6 while the first stays
    // at 2.
    EXPECT_EQ(store->snippets()[0].useCount, 2);
    EXPECT_EQ(store->snippets()[1].useCount, 6);
    store->remove(shared);
    EXPECT_EQ(abbreviationsOf(store->snippets()), (std::vector<std::string>{".bbb", ".ccc", ".ddd"}));
    store->saveNow();
    const auto written = fileSnippets();
    ASSERT_EQ(written.size(), 3U);
    // The new id reaches the file too, so the snippet is still the same one after a restart.
    EXPECT_EQ(written[0].id, second);
    EXPECT_EQ(written, store->snippets());
}

INSTANTIATE_TEST_SUITE_P(Model, SnippetStoreDuplicateIds,
                         testing::Values(DuplicateIdCase{"HandEditedFile", true},
                                         DuplicateIdCase{"AssignedList", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SnippetStoreTest, RecordUseStopsAtTheLargestCount)
{
    auto store = seeded({snippet(".a", "b", kMax)});
    // One more would overflow a signed integer, which is undefined behaviour, so the count stays
    // where it is.
    store->recordUse(store->snippets()[0].id);
    EXPECT_EQ(store->snippets()[0].useCount, kMax);
}

struct StatisticsCase {
    const char* name;
    std::vector<Snippet> snippets;
    std::int64_t totalExpansions;
    std::int64_t keystrokesSaved;
};

void PrintTo(const StatisticsCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetStoreStatistics : public SnippetStoreTest, public testing::WithParamInterface<StatisticsCase> {};

// Each snippet adds its use count times the characters its content has beyond its abbreviation, or
// nothing if the content is no longer. For example, .date has 5 characters and {date} has 6, so 3
// uses save 3.
TEST_P(SnippetStoreStatistics, CountsEverySnippetInUserPerceivedCharacters)
{
    auto store = seeded(GetParam().snippets);
    EXPECT_EQ(store->totalExpansions(), GetParam().totalExpansions);
    EXPECT_EQ(store->keystrokesSaved(), GetParam().keystrokesSaved);
}

// ShorterContentAddsNothing gives 0 for .long and 6 - 2 = 4 for .d, not a negative share. In
// Graphemes the two regional indicators form one flag, so the content counts 5 characters against
// 4, and 2 uses save 2. In the last two cases both the product and the sum leave the 64-bit range
// and are held at its end.
INSTANTIATE_TEST_SUITE_P(
    Model, SnippetStoreStatistics,
    testing::Values(
        StatisticsCase{"PlaceholderCountsItsOwnCharacters", {snippet(".date", "{date}", 3)}, 3, 3},
        StatisticsCase{
            "ShorterContentAddsNothing", {snippet(".long", "ab", 4), snippet(".d", "{date}", 1)}, 5, 4},
        StatisticsCase{"DisabledSnippetsCount", {snippet(".d", "{date}", 2, false)}, 2, 8},
        StatisticsCase{
            "Graphemes", {snippet(kDecomposed, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" + kDecomposed, 2)}, 2, 2},
        StatisticsCase{"NegativeCounts", {snippet("a", "abc", -2)}, -2, -4},
        StatisticsCase{
            "SumsStopAtTheLargest", {snippet("a", "abc", kMax), snippet("b", "bcd", 1)}, kMax, kMax},
        StatisticsCase{
            "SumsStopAtTheSmallest", {snippet("a", "abc", kMin), snippet("b", "bcd", -1)}, kMin, kMin}),
    [](const auto& info) { return info.param.name; });

struct AddNewCase {
    const char* name;
    std::vector<std::string> abbreviations;
    std::string expected;
};

void PrintTo(const AddNewCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetStoreAddNew : public SnippetStoreTest, public testing::WithParamInterface<AddNewCase> {};

// Numbering looks for the lowest unused .newN, so gaps are filled before the sequence grows.
TEST_P(SnippetStoreAddNew, TakesTheFirstFreeNumberAndAppends)
{
    std::vector<Snippet> snippets;
    for (const auto& abbreviation : GetParam().abbreviations) {
        // Disabled snippets with no content still occupy their number.
        snippets.push_back(snippet(abbreviation, "", 0, false));
    }
    Snippet labelled = snippet(".x");
    // A label that looks like a number must not take it: NoneYet still expects .new1.
    labelled.label = ".new1";
    snippets.push_back(labelled);
    auto store = seeded(snippets);

    const Snippet added = store->addNew();
    EXPECT_EQ(added.abbreviation, GetParam().expected);
    EXPECT_EQ(store->snippets().back(), added);
    EXPECT_EQ(store->snippets().size(), snippets.size() + 1);
    EXPECT_EQ(added.label, "");
    EXPECT_EQ(added.content, "");
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(m_queue.pendingCount(), 1U);
}

// OnlyExactAbbreviationsCount holds near misses in padding, suffix, prefix, case and spacing, none
// of which occupy .new1.
INSTANTIATE_TEST_SUITE_P(Model, SnippetStoreAddNew,
                         testing::Values(AddNewCase{"GapIsFilled", {".new1", ".new3"}, ".new2"},
                                         AddNewCase{"NoneYet", {}, ".new1"},
                                         AddNewCase{"OnlyExactAbbreviationsCount",
                                                    {".new01", ".new1x", "new1", ".New1", " .new1"},
                                                    ".new1"},
                                         AddNewCase{"PastTen",
                                                    {".new1", ".new2", ".new3", ".new4", ".new5", ".new6",
                                                     ".new7", ".new8", ".new9", ".new10"},
                                                    ".new11"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SnippetStoreTest, RemoveTakesTheSnippetWithTheIdAndAlwaysAssigns)
{
    const Snippet removed = snippet(".a");
    auto store = seeded({removed, snippet(".b"), snippet(".d")});
    int notices = 0;
    auto subscription = store->snippetsChanged().subscribe([&] { ++notices; });

    store->remove(removed.id);
    EXPECT_EQ(abbreviationsOf(store->snippets()), (std::vector<std::string>{".b", ".d"}));
    store->remove(Uuid::random());
    EXPECT_EQ(abbreviationsOf(store->snippets()), (std::vector<std::string>{".b", ".d"}));
    // Removing an unknown id assigns the unchanged list, which still sends a notice.
    EXPECT_EQ(notices, 2);
    // Two changes share one queue entry, so a repeated change does not pile up delayed saves.
    EXPECT_EQ(m_queue.pendingCount(), 1U);
}

TEST_F(SnippetStoreTest, ReplaceSnippetWritesBackTheElementWithTheId)
{
    const Snippet edited0 = snippet(".a");
    auto store = seeded({snippet(".x"), edited0, snippet(".b")});
    int notices = 0;
    auto subscription = store->snippetsChanged().subscribe([&] { ++notices; });

    // Its id is not in the list, so it is ignored and not appended.
    store->replaceSnippet(snippet(".unknown"));
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(m_queue.pendingCount(), 0U);

    // The copy keeps the id, which is what replaceSnippet matches on.
    Snippet edited = edited0;
    edited.content = "edited";
    edited.enabled = false;
    store->replaceSnippet(edited);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(store->snippets()[1], edited);
    EXPECT_EQ(store->snippets()[2].abbreviation, ".b");
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_EQ(fileSnippets(), store->snippets());
}

TEST_F(SnippetStoreTest, ConflictsAreEnabledAbbreviationsThatBeginOneAnother)
{
    const Snippet subject = snippet(".ty", "x", 0, false);
    auto store = seeded({subject, snippet(".tyx"), snippet(".t", "x", 0, false), snippet("ty"), snippet(""),
                         snippet(".ty"), snippet(".T"), snippet(".")});
    // Results follow list order. The other .ty counts because a snippet is excluded by identity,
    // not by text, and the subject's own disabled state does not matter. Left out are the disabled
    // .t, the empty abbreviation although it begins everything, and .T, which differs in case.
    EXPECT_EQ(store->conflicts(subject), (std::vector<std::string>{".tyx", ".ty", "."}));
    EXPECT_TRUE(store->conflicts(snippet("")).empty());
}

TEST_F(SnippetStoreTest, ConflictsCountTheSpellingsOfASnippetThatFollowsTheTypedCase)
{
    const auto following = [](std::string abbreviation) {
        Snippet made = snippet(std::move(abbreviation));
        // The shared helper does not set this field.
        made.matchCase = true;
        return made;
    };
    const Snippet subject = following(".ty");
    auto store = seeded({subject, snippet(".Ty"), snippet(".TYX"), snippet(".tY"), snippet(".TZ")});
    // The spellings of .ty include .Ty and .TY, and .TY begins .TYX. The mixed .tY is not among
    // them.
    EXPECT_EQ(store->conflicts(subject), (std::vector<std::string>{".Ty", ".TYX"}));
    // The other way round: a plain snippet clashes with the spellings of one that follows the case.
    auto others = seeded({following(".ty"), snippet(".ty!"), following(".Tx")});
    // The result names the other snippet by its stored abbreviation, .ty, not by the spelling .TY
    // that clashed.
    EXPECT_EQ(others->conflicts(snippet(".TY")), (std::vector<std::string>{".ty"}));
    // Following the case does not add a lowered form: .Tx does not answer to .tx.
    EXPECT_TRUE(others->conflicts(snippet(".tx")).empty());
}

TEST_F(SnippetStoreTest, ConflictsCompareWholeCharactersUnderCanonicalEquivalence)
{
    auto store = seeded({snippet("cafe"), snippet(kComposed + "!")});
    // As bytes, cafe begins the decomposed word and would be reported; as characters, its e is not
    // the accented letter. The composed entry matches although its bytes differ.
    EXPECT_EQ(store->conflicts(snippet(kDecomposed)), std::vector<std::string>{kComposed + "!"});
}

TEST_F(SnippetStoreTest, MergeUpdatesContentThenLabelOfTheFirstMatchAndAppendsTheRest)
{
    Snippet existing = snippet(kComposed, "old", 5, false);
    existing.label = "Old";
    auto store = seeded({snippet(".x"), existing, snippet(kComposed, "second")});
    int seen = 0;
    auto subscription = store->snippetsChanged().subscribe([&] { ++seen; });

    // Matches the existing entry by canonical equivalence. The id, use count, enabled state and
    // stored spelling of that entry must survive, whatever the import says.
    Snippet update = snippet(kDecomposed, "new", 9, true);
    update.label = "New";
    Snippet added = snippet(".fresh", "one", 7, false);
    // Repeats an abbreviation from the same import, so it must update the entry that added creates
    // instead of appending a second.
    Snippet addedAgain = snippet(".fresh", "two");
    addedAgain.label = "Two";
    store->merge({update, added, addedAgain});

    const auto& snippets = store->snippets();
    ASSERT_EQ(snippets.size(), 4U);
    EXPECT_EQ(snippets[1].id, existing.id);
    EXPECT_EQ(snippets[1].useCount, 5);
    EXPECT_FALSE(snippets[1].enabled);
    EXPECT_EQ(snippets[1].abbreviation, kComposed);
    EXPECT_EQ(snippets[2].content, "second");
    EXPECT_EQ(snippets[3].abbreviation, ".fresh");
    EXPECT_EQ(snippets[3].content, "two");
    EXPECT_EQ(snippets[3].label, "Two");
    // The appended entry takes its enabled state from the first import of .fresh; the second
    // changes content and label only. The imported count of 7 is dropped and the id is new.
    EXPECT_FALSE(snippets[3].enabled);
    EXPECT_EQ(snippets[3].useCount, 0);
    EXPECT_NE(snippets[3].id, added.id);
    EXPECT_NE(snippets[3].id, addedAgain.id);
    // One notice for the whole import.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(m_queue.pendingCount(), 1U);

    store->merge({});
    EXPECT_EQ(seen, 1);
}

TEST_F(SnippetStoreTest, MergeStaysRightWhenAnObserverChangesTheList)
{
    auto store = seeded({snippet(".a", "old")});
    bool once = true;
    auto subscription = store->snippetsChanged().subscribe([&] {
        // The flag is cleared before the assignment, so a notice sent by setSnippets itself finds
        // it false and the observer does not recurse.
        if (std::exchange(once, false)) {
            auto snippets = store->snippets().toVector();
            // Inserting at the front shifts every position, so a merge that kept an index across
            // its notice would then update the wrong snippet.
            snippets.insert(snippets.begin(), snippet(".b", "front"));
            store->setSnippets(std::move(snippets));
        }
    });
    store->merge({snippet(".c"), snippet(".a", "new"), snippet(".c", "again")});
    EXPECT_EQ(abbreviationsOf(store->snippets()), (std::vector<std::string>{".b", ".a", ".c"}));
    EXPECT_EQ(store->snippets()[1].content, "new");
    EXPECT_EQ(store->snippets()[2].content, "again");
}

} // namespace
} // namespace wf
