#pragma once

#include "platform/MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace wf {

// The main queue on a virtual clock: nothing runs until the test advances time.
class SimMainQueue : public MainQueue {
public:
    std::shared_ptr<WorkItem> runAfter(double delaySeconds, std::function<void()> block) override;
    std::shared_ptr<WorkItem> runEvery(double intervalSeconds, std::function<void()> block) override;
    // Any thread; the block joins the queue at the next advance, due at once.
    void post(std::function<void()> block) override;

    // Moves virtual time forward, running every item that falls due on the way in deadline
    // order, including items scheduled meanwhile and blocks posted before it began.
    void advance(double seconds);
    double elapsedSeconds() const;
    std::int64_t elapsedNanoseconds() const { return m_now; }
    // Items scheduled and neither run (for one-shot items) nor cancelled.
    std::size_t pendingCount() const { return m_pending->size(); }

private:
    // Deadline in virtual nanoseconds, then submission order.
    using Key = std::pair<std::int64_t, std::uint64_t>;
    struct Entry {
        std::function<void()> block;
        std::int64_t intervalNanoseconds = 0;
        std::shared_ptr<WorkItem> item;
    };
    using Pending = std::map<Key, Entry>;
    class Item;

    std::shared_ptr<WorkItem> schedule(std::int64_t delayNanoseconds, std::int64_t intervalNanoseconds,
                                       std::function<void()> block);
    void takePosted();

    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
    std::int64_t m_now = 0;
    std::uint64_t m_nextSequence = 0;
    // Blocks posted from other threads, not in line yet.
    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_posted;
};

} // namespace wf
