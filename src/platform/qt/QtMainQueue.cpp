#include "platform/qt/QtMainQueue.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

class QtWorkItem final : public WorkItem {
public:
    explicit QtWorkItem(QTimer* timer) : m_timer(timer) {}

    void cancel() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
            m_timer = nullptr;
        }
    }

private:
    QPointer<QTimer> m_timer;
};

int milliseconds(double seconds)
{
    constexpr double kMaxMilliseconds = 2'000'000'000.0;
    if (!(seconds > 0.0)) {
        return 0;
    }
    return static_cast<int>(std::min(std::round(seconds * 1000.0), kMaxMilliseconds));
}

} // namespace

std::shared_ptr<WorkItem> QtMainQueue::runAfter(double delaySeconds, std::function<void()> block)
{
    return schedule(delaySeconds, false, std::move(block));
}

std::shared_ptr<WorkItem> QtMainQueue::runEvery(double intervalSeconds, std::function<void()> block)
{
    return schedule(intervalSeconds, true, std::move(block));
}

void QtMainQueue::post(std::function<void()> block)
{
    // A queued call is delivered on the thread of the receiver, whatever thread posts it.
    QMetaObject::invokeMethod(&m_timers, std::move(block), Qt::QueuedConnection);
}

std::shared_ptr<WorkItem> QtMainQueue::schedule(double seconds, bool repeating, std::function<void()> block)
{
    // The timer, not the returned item, keeps the block: a caller may drop the item and still
    // expect the block to run.
    auto* timer = new QTimer(&m_timers);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(milliseconds(seconds));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeating, block = std::move(block)] {
        if (!repeating) {
            timer->deleteLater();
        }
        block();
    });
    timer->start();
    return std::make_shared<QtWorkItem>(timer);
}

} // namespace wf
