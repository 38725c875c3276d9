/*
 * Exercises the store's file handling when something goes wrong or overlaps: folders that refuse
 * writes, changes made while a write runs, leftover temporary files, an oversized file and a link
 * without a target. Time is driven by hand through m_queue and settle, while the writes themselves
 * run on the writer's thread, so a test has to wait with settle, saveNow or waitForWrites before
 * it reads the folder. Most tests end by decoding the file and comparing it with the list in
 * memory.
 */
#include "model/SnippetStore.h"
#include "support/StoreFolderTest.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace wf {
namespace {

namespace fs = std::filesystem;

Snippet snippet(std::string abbreviation, std::string content = "body")
{
    return Snippet{.abbreviation = std::move(abbreviation), .label = "", .content = std::move(content)};
}

// Abbreviations and contents both carry the index, so a lost, doubled or swapped row shows up in a
// comparison.
std::vector<Snippet> manySnippets(int count)
{
    std::vector<Snippet> snippets;
    for (int i = 0; i < count; ++i) {
        snippets.push_back(snippet(".s" + std::to_string(i), "Best regards,\nJo " + std::to_string(i)));
    }
    return snippets;
}

class SnippetStoreSafetyTest : public StoreFolderTest {
protected:
    // How many lines of the log hold the text.
    std::size_t logLinesWith(const std::string& text) const
    {
        // count_if returns a signed count; the cast lets tests compare it with unsigned literals.
        return static_cast<std::size_t>(
            std::count_if(m_log.lines().begin(), m_log.lines().end(),
                          [&](const auto& line) { return line.find(text) != std::string::npos; }));
    }
};

// A way to make every write into the store's folder fail, and to mend it.
struct FailureCase {
    const char* name;
    // Breaks the folder; false when this system cannot.
    std::function<bool(TempFolder&, const fs::path& folder)> breakFolder;
    // Called only after breakFolder returned true, since the test is skipped otherwise.
    std::function<void(TempFolder&, const fs::path& folder)> mendFolder;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// The folder's files are moved out and a plain file takes its place.
bool replaceFolderByFile(const fs::path& folder)
{
    // The kept copy lies beside the folder, not in it. With a plain file at the folder's path,
    // opening or creating anything below that path fails, even for a privileged user.
    fs::rename(folder, folder.string() + ".kept");
    TempFolder::write(folder, "not a folder");
    return true;
}

void restoreFolder(const fs::path& folder)
{
    fs::remove(folder);
    fs::rename(folder.string() + ".kept", folder);
}

// The first case works everywhere; the second depends on what lock() can do on this system and may
// lead to a skip.
const FailureCase kFailures[] = {
    {"FolderIsAFile", [](TempFolder&, const fs::path& folder) { return replaceFolderByFile(folder); },
     [](TempFolder&, const fs::path& folder) { restoreFolder(folder); }},
    {"FolderLocked", [](TempFolder& temp, const fs::path& folder) { return temp.lock(folder); },
     [](TempFolder& temp, const fs::path& folder) { temp.unlock(folder); }},
};

class SnippetStoreFailedSave : public SnippetStoreSafetyTest,
                               public testing::WithParamInterface<FailureCase> {};

// Runs through three saves: one that fails, one that fails the same way, and one that succeeds
// after the folder is mended. Notices mark the changes of state, so there is one for the first
// failure, none for its repeat and one for the recovery.
TEST_P(SnippetStoreFailedSave, IsToldOnceLoggedKeptAndLandsWithTheNextChange)
{
    auto store = seeded({snippet(".a")});
    int stateNotices = 0;
    auto subscription = store->saveStateChanged().subscribe([&] { ++stateNotices; });
    if (!GetParam().breakFolder(m_folder, folder())) {
        GTEST_SKIP() << "this system cannot make the folder fail";
    }
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);

    // Must be an ASSERT, as the next line dereferences the optional.
    ASSERT_TRUE(store->saveError().has_value());
    // A copy, because the reason is still needed for counting log lines after later saves have
    // run.
    const SaveError error = *store->saveError();
    EXPECT_EQ(error.path, file());
    // The reason is the system's message for the stored errno value.
    EXPECT_EQ(error.reason, std::error_code(error.code, std::generic_category()).message());
    EXPECT_NE(error.code, 0);
    EXPECT_NE(error.description().find(file().string()), std::string::npos);
    EXPECT_NE(error.description().find(error.reason), std::string::npos);
    EXPECT_EQ(stateNotices, 1);
    EXPECT_EQ(logLinesWith(error.reason), 1U);
    EXPECT_TRUE(store->hasUnsavedChanges());

    // The same failure again is no news.
    store->recordUse(store->snippets()[0].id);
    // Lets the second save run into the same failure.
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_EQ(stateNotices, 1);
    EXPECT_EQ(logLinesWith(error.reason), 1U);

    GetParam().mendFolder(m_folder, folder());
    store->recordUse(store->snippets()[0].id);
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_FALSE(store->saveError().has_value());
    EXPECT_EQ(stateNotices, 2);
    EXPECT_FALSE(store->hasUnsavedChanges());
    EXPECT_EQ(fileSnippets(), store->snippets());
    // One use was recorded while the folder was broken and one after it was mended. A count of 2
    // shows that the change from the failed save was not lost.
    EXPECT_EQ(fileSnippets()[0].useCount, 2);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"snippets.json"});
}

INSTANTIATE_TEST_SUITE_P(Model, SnippetStoreFailedSave, testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.name; });

// With the failure at 0 s, the retries fall at 1 s and 3 s. The first still finds the folder
// broken. The steps of 1.99 s and 0.01 s then stop just before and exactly at the second one.
TEST_F(SnippetStoreSafetyTest, AFailedSaveIsRetriedWithoutAChangeAfterLongerAndLongerPauses)
{
    auto store = seeded({snippet(".a")});
    replaceFolderByFile(folder());
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    ASSERT_TRUE(store->saveError().has_value());
    // Retries 1 s and then 3 s after the failure; the folder is mended in between.
    settle(*store, 1.0);
    ASSERT_TRUE(store->saveError().has_value());
    restoreFolder(folder());
    settle(*store, 1.99);
    // The file still holds the seeded snippet alone, though the folder works again: mending it
    // does not trigger a save by itself.
    EXPECT_EQ(fileSnippets().size(), 1U);
    EXPECT_TRUE(store->saveError().has_value());
    settle(*store, 0.01);
    EXPECT_FALSE(store->saveError().has_value());
    EXPECT_EQ(fileSnippets(), store->snippets());
    // A retry that succeeds leaves no further one in the queue.
    EXPECT_EQ(m_queue.pendingCount(), 0U);
}

TEST_F(SnippetStoreSafetyTest, AWriteInFlightIsFollowedByTheLatestStateAtQuit)
{
    // A large list makes the write long enough to overlap with the change that follows. The
    // expectations hold whichever finishes first.
    auto store = seeded(manySnippets(20000));
    store->addNew();
    // The delayed save starts on the writer's thread, and a change follows while it runs.
    m_queue.advance(SnippetStore::kSaveDelaySeconds);
    store->recordUse(store->snippets()[7].id);
    // Has to return only after the newest list is on disk, even if an older write is still
    // running, because the file is read right away.
    store->saveNow();
    EXPECT_EQ(fileSnippets(), store->snippets());
    EXPECT_FALSE(store->hasUnsavedChanges());

    // Gone while a write is in flight: the write still lands whole.
    store->remove(store->snippets()[3].id);
    // Copied now, since the store no longer exists when the file is compared.
    const std::vector<Snippet> last = store->snippets().toVector();
    m_queue.advance(SnippetStore::kSaveDelaySeconds);
    // Unlike a save that is still waiting for its delay, a write that has started must finish
    // although its store is destroyed.
    store.reset();
    EXPECT_EQ(fileSnippets(), last);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"snippets.json"});
}

// Every kind of change lands between writes and while one is in flight: each landed write holds
// the list as it was handed over, and the rows it reports stay as written whatever follows.
TEST_F(SnippetStoreSafetyTest, EditsWhileWritesAreInFlightLandExactlyAsTheListWas)
{
    auto store = seeded(manySnippets(3000));
    std::mt19937 random(20261222);
    // Reads the current size at each call and needs a list that is not empty. At most 60 of the
    // 3000 snippets can be removed here.
    const auto any = [&] {
        return std::uniform_int_distribution<std::size_t>(0, store->snippets().size() - 1)(random);
    };
    // Pairs the rows the store reported as saved with an independent copy of the list at that
    // moment.
    std::vector<std::pair<SnippetList::SharedRows, std::vector<Snippet>>> landed;
    for (int step = 0; step < 60; ++step) {
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            store->addNew();
            break;
        case 1: {
            Snippet edited = store->snippets()[any()];
            edited.content += " edited";
            store->replaceSnippet(edited);
            break;
        }
        case 2:
            store->remove(store->snippets()[any()].id);
            break;
        case 3:
            store->recordUse(store->snippets()[any()].id);
            break;
        case 4:
            // The first item hits an existing abbreviation and changes its content; the second
            // carries the step number, so it is new and gets appended.
            store->merge({snippet(store->snippets()[any()].abbreviation, "merged"),
                          snippet(".m" + std::to_string(step), "new")});
            break;
        default: {
            std::vector<Snippet> reversed(store->snippets().rbegin(), store->snippets().rend());
            store->setSnippets(std::move(reversed));
        }
        }
        // Half the steps start the delayed write and change the list again while it runs.
        if (step % 2 == 0) {
            // Even steps skip the checks, so the next step's change can meet a running write. Odd
            // steps wait for the file and compare it.
            m_queue.advance(SnippetStore::kSaveDelaySeconds);
            continue;
        }
        store->saveNow();
        ASSERT_EQ(fileSnippets(), store->snippets()) << "after step " << step;
        ASSERT_EQ(*store->savedRows(), store->snippets().rows()) << "after step " << step;
        landed.emplace_back(store->savedRows(), store->snippets().toVector());
    }
    // Compared after the whole loop, so that any later edit that wrote into shared rows instead of
    // its own would show.
    for (const auto& [rows, list] : landed) {
        EXPECT_TRUE(
            std::equal(rows->begin(), rows->end(), list.begin(), list.end(),
                       [](const SnippetList::Row& row, const Snippet& snippet) { return *row == snippet; }));
    }
}

TEST_F(SnippetStoreSafetyTest, OnlyOurOwnStaleTemporaryFilesAreSweptAtStart)
{
    // With a readable list in place, creation has no samples to write.
    TempFolder::write(file(), "[]");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Just the first name should vanish. The others stay because one is locked, one has a suffix
    // of three characters instead of six, one belongs to another file, one gets a time in the
    // future and one is no temporary file.
    const std::vector<std::string> names{"snippets.json.saving-a1B2c3", "snippets.json.saving-Zz9Yy8",
                                         "snippets.json.saving-abc",    "notes.json.saving-a1B2c3",
                                         "snippets.json.saving-q1w2e3", "snippets.json.unreadable-1"};
    for (const auto& name : names) {
        TempFolder::write(folder() / name, "partial");
        // Set after the write, which would otherwise stamp the file with the present time.
        fs::last_write_time(folder() / name, old);
    }
    fs::last_write_time(folder() / "snippets.json.saving-q1w2e3",
                        fs::file_time_type::clock::now() + std::chrono::hours(1));
    // Another running instance writing this one holds its lock.
    const int busy = ::open((folder() / "snippets.json.saving-Zz9Yy8").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    // A flock lock belongs to the open file description, so it conflicts with a separate open even
    // inside this process. That lets the test play the other instance.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    auto store = create();
    // The folder is listed only once the writer's thread has finished its work.
    store->waitForWrites();
    ::close(busy);
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{"notes.json.saving-a1B2c3", "snippets.json",
                                        "snippets.json.saving-Zz9Yy8", "snippets.json.saving-abc",
                                        "snippets.json.saving-q1w2e3", "snippets.json.unreadable-1"}));
}

TEST_F(SnippetStoreSafetyTest, AFileBeyondTheSizeLimitIsNotReadAndIsKeptAside)
{
    // O_CREAT makes the file but not its parent folders.
    fs::create_directories(folder());
    {
        const int fd = ::open(file().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Sparse: as large as that without taking the space.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(SnippetStore::kMaxFileBytes + 1)), 0);
        ::close(fd);
    }
    auto store = create();
    EXPECT_EQ(store->snippets(), Snippet::samples());
    EXPECT_EQ(logLinesWith("larger than 256 MiB"), 1U);
    // Reading is refused without touching the file; it is moved only when a save needs its place.
    EXPECT_EQ(fs::file_size(file()), SnippetStore::kMaxFileBytes + 1);

    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    ASSERT_TRUE(store->movedAsidePath().has_value());
    // The old file keeps its full size under the new name.
    EXPECT_EQ(fs::file_size(*store->movedAsidePath()), SnippetStore::kMaxFileBytes + 1);
    EXPECT_EQ(fileSnippets(), store->snippets());
}

TEST_F(SnippetStoreSafetyTest, ALinkToAMissingFileKeepsTheLinkAndGetsItsTarget)
{
    fs::create_directories(folder());
    // A relative target is resolved from the folder that holds the link, so this leads to the path
    // below. Neither the target nor its folders exist yet.
    fs::create_symlink("../dotfiles/wrenfold/snippets.json", file());
    const fs::path target = m_folder.path() / "dotfiles" / "wrenfold" / "snippets.json";

    auto store = create();
    // symlink_status looks at the link itself. A check that follows it would not notice a link
    // replaced by a plain file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    EXPECT_EQ(fileSnippets(), Snippet::samples());
    EXPECT_FALSE(store->movedAsidePath().has_value());
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Snippets may hold private text.
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // The second save finds an existing target, a different situation from the first, and must
    // keep the link as well.
    store->addNew();
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    EXPECT_EQ(fileSnippets(), store->snippets());
}

} // namespace
} // namespace wf
