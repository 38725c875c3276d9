#pragma once

#include <functional>
#include <memory>

namespace wf {

// A scheduled block; cancelling one that has not started yet means it never runs.
class WorkItem {
public:
    virtual ~WorkItem() = default;
    virtual void cancel() = 0;
};

// The main thread's queue: blocks run later, on the main thread, after a delay in seconds.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual std::shared_ptr<WorkItem> runAfter(double delaySeconds, std::function<void()> block) = 0;
    // Runs the block every interval until the returned item is cancelled.
    virtual std::shared_ptr<WorkItem> runEvery(double intervalSeconds, std::function<void()> block) = 0;
    // Runs the block soon on the main thread; the one member any thread may call.
    virtual void post(std::function<void()> block) = 0;
};

} // namespace wf
