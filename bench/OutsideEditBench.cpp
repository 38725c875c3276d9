// An edit another program made to the snippets file, taken in: the read, the merge with a change
// not saved yet, the store and the match index updated. The time is from the settle delay's end
// until the list is in; `mainLongestMs` is the longest stretch the main thread spent on it at once,
// what follows it (index steps, the save it asks for) included, the start's own work excluded.
#include "LargeStore.h"
#include "app/AppController.h"
#include "model/SnippetCodec.h"
#include "platform/sim/SimPlatform.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace wf {
namespace {

namespace fs = std::filesystem;

// Each step runs what falls due in it, so separate work items are timed apart as the event loop runs them.
constexpr double kStepSeconds = 0.001;
constexpr double kFollowSeconds = 1.0;

// `range(1)`: 1 when a use counted here is still waiting for its save, so the edit is merged.
void takeInOutsideEdit(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const bool merged = state.range(1) != 0;
    const fs::path folder = fs::temp_directory_path() / ("wf-bench-" + Uuid::random().toString());
    {
        std::vector<Snippet> snippets = bench::numberedSnippets(count);
        fs::create_directories(folder / "Wrenfold");
        const fs::path file = folder / "Wrenfold" / "snippets.json";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        const std::string bytes = SnippetCodec::encodeList(snippets);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    SimPlatform platform(folder, std::chrono::system_clock::now());
    platform.accessPermission.setGranted(true);
    auto controller = AppController::create(platform.services());
    SnippetStore& store = controller->store();
    platform.mainQueue.advance(kFollowSeconds);
    store.waitForWrites();
    const fs::path file = store.filePath();
    int round = 0;
    double longestSeconds = 0;
    const auto onMainThread = [&](double advanceSeconds) {
        const auto begin = std::chrono::steady_clock::now();
        platform.mainQueue.advance(advanceSeconds);
        longestSeconds = std::max(
            longestSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (merged) {
            store.recordUse(store.snippets()[0].id);
        }
        std::vector<Snippet> outside = store.savedRows()->empty() ? std::vector<Snippet>{} : [&] {
            std::vector<Snippet> list;
            for (const auto& row : *store.savedRows()) {
                list.push_back(*row);
            }
            return list;
        }();
        outside[static_cast<std::size_t>(count / 2)].content = "edited outside " + std::to_string(++round);
        const fs::path temporary = file.parent_path() / ".snippets.json.swp";
        const std::string bytes = SnippetCodec::encodeList(outside);
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        fs::rename(temporary, file);
        state.ResumeTiming();
        platform.fileWatcher.changed(file);
        onMainThread(SnippetFileSync::kSettleDelaySeconds);
        while (controller->fileSync().readingOutsideEdit()) {
            std::this_thread::yield();
            onMainThread(0);
        }
        state.PauseTiming();
        // The merge's own save lands outside the timing; the main thread's part of it counts.
        for (double waited = 0; waited < kFollowSeconds; waited += kStepSeconds) {
            onMainThread(kStepSeconds);
        }
        store.waitForWrites();
        state.ResumeTiming();
    }
    state.counters["mainLongestMs"] = longestSeconds * 1000;
    controller.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(takeInOutsideEdit)
    ->Name("OutsideEdit/takenInMainThread")
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
