#pragma once

#include "platform/MainQueue.h"

#include <QObject>

namespace wf {

// Blocks run by timers of the Qt event loop on the thread that made the queue.
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue() = default;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    std::shared_ptr<WorkItem> runAfter(double delaySeconds, std::function<void()> block) override;
    std::shared_ptr<WorkItem> runEvery(double intervalSeconds, std::function<void()> block) override;
    void post(std::function<void()> block) override;

private:
    std::shared_ptr<WorkItem> schedule(double seconds, bool repeating, std::function<void()> block);

    // Parent of every pending timer: they go when the queue goes.
    QObject m_timers;
};

} // namespace wf
