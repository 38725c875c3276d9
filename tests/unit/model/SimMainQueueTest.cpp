/*
 * Checks the simulated queue that lets other tests control time. Work is scheduled with a delay in
 * seconds and runs only inside advance, which moves the time forward and runs what falls due on
 * the way. A SimClock built on the queue shows the same time, both during an item and after the
 * advance.
 */
#include "platform/sim/SimMainQueue.h"

#include "platform/sim/SimClock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace wf {
namespace {

using namespace std::chrono;

TEST(SimMainQueue, RunsDueItemsInDeadlineOrderAndTiesInSubmissionOrder)
{
    SimMainQueue queue;
    std::string order;
    queue.runAfter(0.3, [&] { order += 'c'; });
    queue.runAfter(0.1, [&] { order += 'a'; });
    queue.runAfter(0.1, [&] { order += 'b'; });
    queue.runAfter(1.0, [&] { order += 'd'; });

    queue.advance(0.3);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(queue.pendingCount(), 1U);
    // Seven steps of 0.1 land exactly on 1.0, not a hair before it.
    for (int i = 0; i < 6; ++i) {
        queue.advance(0.1);
    }
    EXPECT_EQ(order, "abc");
    queue.advance(0.1);
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(queue.elapsedSeconds(), 1.0);
}

TEST(SimMainQueue, ItemsScheduledWhileAdvancingRunWhenTheyFallDueInTheWindow)
{
    SimMainQueue queue;
    const SimClock clock(queue, system_clock::time_point{} + hours{1});
    std::string order;
    system_clock::time_point ranAt;
    // The inner delays count from 0.1, when this item runs: 'n' falls due at 0.1 and 'b' at 0.2,
    // both inside the window of 0.5. 'x' is due at 1.1 and stays pending.
    queue.runAfter(0.1, [&] {
        order += 'a';
        queue.runAfter(0.1, [&] {
            order += 'b';
            ranAt = clock.now();
        });
        queue.runAfter(0.0, [&] { order += 'n'; });
        queue.runAfter(1.0, [&] { order += 'x'; });
    });

    queue.advance(0.5);
    EXPECT_EQ(order, "anb");
    EXPECT_EQ(ranAt, system_clock::time_point{} + hours{1} + milliseconds{200});
    EXPECT_EQ(clock.now(), system_clock::time_point{} + hours{1} + milliseconds{500});
    EXPECT_EQ(queue.pendingCount(), 1U);
}

TEST(SimMainQueue, CancelledItemsNeverRunAndRepeatingItemsRunUntilCancelled)
{
    SimMainQueue queue;
    int once = 0;
    int ticks = 0;
    const auto cancelled = queue.runAfter(0.4, [&] { ++once; });
    // Declared before the call because the callback captures it by reference and cancels the timer
    // from inside its own run.
    std::shared_ptr<WorkItem> timer;
    timer = queue.runEvery(2.0, [&] {
        if (++ticks == 3) {
            timer->cancel();
        }
    });
    cancelled->cancel();
    EXPECT_EQ(queue.pendingCount(), 1U);

    // Ticks fall at 2 and 4 seconds here. The next advance reaches 15, but the tick at 6 cancels
    // the timer, so the count stops at 3.
    queue.advance(5.0);
    EXPECT_EQ(ticks, 2);
    queue.advance(10.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(queue.pendingCount(), 0U);
}

} // namespace
} // namespace wf
