/*
 * Keeps scheduled blocks in a map ordered by deadline and sequence number, and runs them as
 * advance() moves virtual time from one deadline to the next. Blocks posted from other threads
 * wait in a separate list under a mutex until the next advance() puts them in line. The rest of
 * the state has no lock, so everything but post() belongs to one thread.
 */
#include "platform/sim/SimMainQueue.h"

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

// Whole nanoseconds, so sums of delays such as 0.1 s are exact.
std::int64_t toNanoseconds(double seconds)
{
    // Negative delays become zero; 0.1 s becomes 100,000,000 ns.
    return std::max<std::int64_t>(0, std::llround(seconds * kNanosecondsPerSecond));
}

} // namespace

class SimMainQueue::Item : public WorkItem {
public:
    Item(std::weak_ptr<Pending> pending, Key key) : m_pending(std::move(pending)), m_key(key) {}

    void cancel() override
    {
        // Does nothing once the queue is gone or a one-shot item has run. Sequence numbers keep
        // keys distinct, so an old key cannot hit another entry.
        if (auto pending = m_pending.lock()) {
            pending->erase(m_key);
        }
    }

    void moveTo(Key key) { m_key = key; }

private:
    std::weak_ptr<Pending> m_pending;
    Key m_key;
};

std::shared_ptr<WorkItem> SimMainQueue::runAfter(double delaySeconds, std::function<void()> block)
{
    return schedule(toNanoseconds(delaySeconds), 0, std::move(block));
}

std::shared_ptr<WorkItem> SimMainQueue::runEvery(double intervalSeconds, std::function<void()> block)
{
    // At least a nanosecond apart, so advancing always comes to an end.
    const auto interval = std::max<std::int64_t>(1, toNanoseconds(intervalSeconds));
    return schedule(interval, interval, std::move(block));
}

std::shared_ptr<WorkItem> SimMainQueue::schedule(std::int64_t delayNanoseconds,
                                                 std::int64_t intervalNanoseconds,
                                                 std::function<void()> block)
{
    // The sequence number breaks ties, so blocks with equal deadlines run in the order they were
    // scheduled.
    const Key key{m_now + delayNanoseconds, m_nextSequence++};
    auto item = std::make_shared<Item>(m_pending, key);
    // The item refers to the queue weakly, so holding it here makes no cycle.
    m_pending->emplace(key, Entry{std::move(block), intervalNanoseconds, item});
    return item;
}

void SimMainQueue::post(std::function<void()> block)
{
    const std::lock_guard lock(m_postedMutex);
    m_posted.push_back(std::move(block));
}

void SimMainQueue::takePosted()
{
    std::vector<std::function<void()>> posted;
    {
        // The lock covers only the swap; blocks posted after it wait for the next advance().
        const std::lock_guard lock(m_postedMutex);
        posted.swap(m_posted);
    }
    for (auto& block : posted) {
        schedule(0, 0, std::move(block));
    }
}

void SimMainQueue::advance(double seconds)
{
    takePosted();
    const std::int64_t end = m_now + toNanoseconds(seconds);
    // The front is read afresh each round, so a block scheduled by a running one still runs now if
    // it is due by the end. With a 0.1 s interval, advance(0.25) from zero runs at 0.1 and 0.2 and
    // leaves the next at 0.3.
    while (!m_pending->empty() && m_pending->begin()->first.first <= end) {
        auto due = m_pending->extract(m_pending->begin());
        // Time stands at the item's own deadline while its block runs, so new delays count from
        // there.
        m_now = due.key().first;
        Entry& entry = due.mapped();
        if (entry.intervalNanoseconds > 0) {
            // Back in line before it runs, so the block may cancel its own item.
            const Key next{m_now + entry.intervalNanoseconds, m_nextSequence++};
            // The item must learn its new key, or a later cancel() would miss the entry.
            static_cast<Item&>(*entry.item).moveTo(next);
            // Runs from a copy, because cancelling its own item erases the entry and the function
            // stored in it.
            auto block = entry.block;
            m_pending->emplace(next, std::move(entry));
            block();
        } else {
            entry.block();
        }
    }
    m_now = end;
}

double SimMainQueue::elapsedSeconds() const
{
    return static_cast<double>(m_now) / kNanosecondsPerSecond;
}

} // namespace wf
