// The file watch on the Qt event loop, against the real file system: the ways editors save.
#include "platform/qt/QtFileWatcher.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace wf {
namespace {

namespace fs = std::filesystem;

// An upper bound only: the wait ends as soon as the watch has spoken.
constexpr int kPatienceMilliseconds = 5000;

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TempFolder::write(file(), "first");
        m_watch = m_watcher.watch(file(), [this] { ++calls; });
    }
    void TearDown() override { stop(); }
    void stop() { m_watch->cancel(); }

    fs::path file() const { return m_folder.path() / "snippets.json"; }

    // True once the watch has been called since the last time.
    bool called()
    {
        QElapsedTimer timer;
        timer.start();
        while (calls == m_seen && timer.elapsed() < kPatienceMilliseconds) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        const bool any = calls > m_seen;
        m_seen = calls;
        return any;
    }

    void renameOver(const std::string& bytes)
    {
        TempFolder::write(m_folder.path() / "snippets.json.new", bytes);
        fs::rename(m_folder.path() / "snippets.json.new", file());
    }

    int calls = 0;

private:
    TempFolder m_folder;
    QtFileWatcher m_watcher;
    std::shared_ptr<WorkItem> m_watch;
    int m_seen = 0;
};

TEST_F(FileWatcherTest, EveryRenameOverIsSeenNotOnlyTheFirst)
{
    renameOver("second");
    EXPECT_TRUE(called());
    renameOver("third");
    EXPECT_TRUE(called());
}

TEST_F(FileWatcherTest, ATruncateAndWriteInPlaceIsSeen)
{
    const int fd = ::open(file().c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "again", 5), 5);
    ::close(fd);
    EXPECT_TRUE(called());
}

TEST_F(FileWatcherTest, ARemovedFileCreatedAgainIsSeenAndACancelledWatchSaysNothing)
{
    fs::remove(file());
    EXPECT_TRUE(called());
    TempFolder::write(file(), "back");
    EXPECT_TRUE(called());
    stop();
    const int atStop = calls;
    renameOver("after the end");
    // Time for a notice to arrive, were one sent.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(calls, atStop);
}

} // namespace
} // namespace wf
