// The main queue on the Qt event loop: order, cancelling, and items the caller lets go of.
#include "platform/qt/QtMainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace wf {
namespace {

// Runs a QtMainQueue in real time and records what its blocks did in strings, counters and thread
// ids. Blocks run while this helper turns the event loop, so each test queues first, runs the loop
// for longer than its longest delay, then checks the record.
void runLoopFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

TEST(QtMainQueueTest, BlocksRunByTheirDelaysAndCancelledOnesNever)
{
    QtMainQueue queue;
    std::string order;
    QElapsedTimer clock;
    clock.start();
    qint64 lateRanAt = 0;
    const auto late = queue.runAfter(0.08, [&] {
        order += "c";
        lateRanAt = clock.elapsed();
    });
    queue.runAfter(0.03, [&] { order += "b"; });
    queue.runAfter(0.0, [&] { order += "a"; });
    queue.runAfter(0.05, [&] { order += "x"; })->cancel();
    // Dropping the returned item does not cancel the block.
    EXPECT_TRUE(queue.runAfter(0.01, [&] { order += "!"; }));
    runLoopFor(150);
    // By delay: a at 0 ms, ! at 10, b at 30, c at 80; x, due at 50, was cancelled.
    EXPECT_EQ(order, "a!bc");
    EXPECT_GE(lateRanAt, 79);
    late->cancel();
}

TEST(QtMainQueueTest, RepeatingBlockRunsUntilCancelledEvenFromInside)
{
    QtMainQueue queue;
    int runs = 0;
    // Captured by reference because the block needs the item that runEvery has yet to return; it
    // is assigned before the loop first runs the block.
    std::shared_ptr<WorkItem> item;
    item = queue.runEvery(0.01, [&] {
        if (++runs == 3) {
            item->cancel();
        }
    });
    runLoopFor(100);
    EXPECT_EQ(runs, 3);
}

TEST(QtMainQueueTest, BlocksPostedFromAnotherThreadRunOnTheQueuesThreadInOrder)
{
    QtMainQueue queue;
    std::string order;
    std::vector<std::thread::id> ranOn;
    std::thread poster([&queue, &order, &ranOn] {
        for (const char* step : {"a", "b", "c"}) {
            queue.post([&order, &ranOn, step] {
                order += step;
                ranOn.push_back(std::this_thread::get_id());
            });
        }
    });
    // Joining first means all three posts are made, and none may have run on the posting thread.
    poster.join();
    EXPECT_EQ(order, "");
    runLoopFor(50);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

} // namespace
} // namespace wf
