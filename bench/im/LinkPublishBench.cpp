// What one edit costs the main thread on the input-method backend, where the state the
// components mirror is published over a private session bus: the main thread's own CPU time from
// the edit until its state is out (a window long enough for the publish delay and the encode).
#include "LargeStore.h"
#include "app/AppController.h"
#include "platform/im/LinkService.h"
#include "platform/im/LinkStatePublisher.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimSystemLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <string>

namespace wf {
namespace {

// Well past the publish delay and an encode of 100 000 snippets on a loaded machine.
constexpr int kWindowMilliseconds = 400;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The loop sleeps while it has nothing to do, so the window costs only the work in it.
void runLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_OneEditOnTheInputMethodBackend(benchmark::State& state)
{
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!bus.waitForReadyRead(5000)) {
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    SimSystemLog log;
    {
        LinkService service(QDBusConnection::connectToBus(address, "bench"), log);
        service.start();
        SimPlatform platform;
        platform.accessPermission.setGranted(true);
        const auto controller = AppController::create(platform.services());
        controller->store().setSnippets(bench::numberedSnippets(static_cast<int>(state.range(0))));
        LinkStatePublisher publisher(service, controller, true);
        runLoopFor(kWindowMilliseconds);

        int edit = 0;
        for (auto _ : state) {
            Snippet edited = controller->store().snippets()[1];
            edited.content = "edit " + std::to_string(++edit);
            const double start = threadSeconds();
            controller->store().replaceSnippet(edited);
            runLoopFor(kWindowMilliseconds);
            state.SetIterationTime(threadSeconds() - start);
        }
    }
    QDBusConnection::disconnectFromBus("bench");
    bus.kill();
    bus.waitForFinished();
}
BENCHMARK(BM_OneEditOnTheInputMethodBackend)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
