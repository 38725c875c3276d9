/*
 * Checks reading the snippets file away from the main thread, and a store that starts before its
 * list has arrived. The loader reads on its own thread and passes the result to the main queue, so
 * the receiver runs only when that queue is advanced. A store created unloaded writes nothing
 * until adoptLoaded gives it the list, which protects the user's file from being replaced by an
 * empty or partial one.
 */
#include "model/SnippetLoader.h"

#include "support/SnippetOf.h"
#include "support/StoreFolderTest.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace wf {
namespace {

using test::snippet;

class SnippetLoaderTest : public StoreFolderTest {
protected:
    // What the loader hands over, once its thread is done and the queue has run.
    std::optional<LoadedSnippets> loadedFrom(const std::filesystem::path& path)
    {
        std::optional<LoadedSnippets> loaded;
        {
            // The block ends the loader's life before the check below, so its thread has finished
            // by then. The result must be declared outside, because the callback writes to it by
            // reference once the loader is gone.
            const SnippetLoader loader(m_queue, path,
                                       [&loaded](LoadedSnippets read) { loaded = std::move(read); });
        }
        EXPECT_FALSE(loaded.has_value()) << "handed over on the loader's thread, not the main one";
        // Advancing by 0 runs what is already due without moving the time.
        m_queue.advance(0);
        return loaded;
    }
};

TEST_F(SnippetLoaderTest, HandsTheFileOverOnTheMainQueue)
{
    const std::vector<Snippet> snippets{snippet(".a", "alpha"), snippet(".b", "beta")};
    TempFolder::write(file(), SnippetCodec::encodeList(snippets));
    const auto loaded = loadedFrom(file());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->fileExisted);
    ASSERT_TRUE(loaded->snippets.has_value());
    EXPECT_EQ(*loaded->snippets, snippets);
    EXPECT_EQ(loaded->problem, "");
}

// Both cases leave snippets without a value, and fileExisted tells them apart: no file at all, or
// one whose content could not be used.
TEST_F(SnippetLoaderTest, AMissingOrUndecodableFileGivesNoList)
{
    const auto missing = loadedFrom(file());
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->fileExisted);
    EXPECT_FALSE(missing->snippets.has_value());

    TempFolder::write(file(), "[{\"abbreviation\": ");
    const auto undecodable = loadedFrom(file());
    ASSERT_TRUE(undecodable.has_value());
    EXPECT_TRUE(undecodable->fileExisted);
    EXPECT_FALSE(undecodable->snippets.has_value());
    // rfind with position 0 matches only at the start, so this compares the beginning and leaves
    // the reason in the brackets open.
    EXPECT_EQ(undecodable->problem.rfind("The snippets file " + file().string() + " could not be used (", 0),
              0U)
        << undecodable->problem;
}

class UnloadedStoreTest : public StoreFolderTest {
protected:
    std::shared_ptr<SnippetStore> createUnloaded()
    {
        return SnippetStore::createUnloaded(m_queue, m_clock, m_log, m_folder.path());
    }
};

TEST_F(UnloadedStoreTest, SavesNothingUntilTheListIsIn)
{
    const std::vector<Snippet> snippets{snippet(".a", "alpha")};
    const std::string bytes = SnippetCodec::encodeList(snippets);
    TempFolder::write(file(), bytes);
    const auto store = createUnloaded();
    EXPECT_FALSE(store->isLoaded());
    EXPECT_TRUE(store->snippets().empty());
    EXPECT_EQ(store->filePath(), file());

    // Both changes come too early. Neither the wait of 10 seconds nor the explicit saveNow may
    // write them, and the folder must hold no second file afterwards.
    store->addNew();
    store->setSnippets({snippet(".x", "not the user's")});
    settle(*store, 10.0);
    store->saveNow();
    EXPECT_EQ(TempFolder::read(file()), bytes);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"snippets.json"});
    EXPECT_EQ(m_log.lines(), std::vector<std::string>{});
}

TEST_F(UnloadedStoreTest, TakesTheListOnceWithAResetBeforeTheLoadedNotice)
{
    const std::vector<Snippet> snippets{snippet(".a", "alpha")};
    TempFolder::write(file(), SnippetCodec::encodeList(snippets));
    const auto store = createUnloaded();
    std::string notices;
    // Both subscriptions append to one string, which records the order across the two signals as
    // well as the number of notices.
    const auto changes = store->changes().subscribe([&](const StoreChange& change) {
        notices += change.kind == StoreChange::Kind::Reset ? "reset " : "other ";
    });
    const auto loaded = store->listLoaded().subscribe([&] { notices += "loaded "; });

    store->adoptLoaded(SnippetStore::readFile(file()));
    EXPECT_TRUE(store->isLoaded());
    EXPECT_EQ(store->snippets(), snippets);
    // A second list is ignored. This one is empty, so taking it would clear the snippets and add
    // to the notices.
    store->adoptLoaded(LoadedSnippets{});
    EXPECT_EQ(store->snippets(), snippets);
    EXPECT_EQ(notices, "reset loaded ");

    // Once the list is in, changes are saved again: after the save delay, the use recorded here
    // must be in the file.
    store->recordUse(store->snippets().front().id);
    settle(*store, SnippetStore::kSaveDelaySeconds);
    EXPECT_EQ(fileSnippets().front().useCount, 1);
}

} // namespace
} // namespace wf
