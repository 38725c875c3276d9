// Loading a large snippets file, and what a change and its save cost the main thread, where
// keystrokes wait; the write itself runs on the store's own thread.
#include "model/SnippetCodec.h"
#include "model/SnippetStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace wf {
namespace {

// Realistic snippets: a 100-character, 3-line content with accents, a label and an abbreviation.
std::vector<Snippet> manySnippets(int count)
{
    std::vector<Snippet> snippets;
    snippets.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        snippets.push_back(Snippet{.abbreviation = ".s" + n,
                                   .label = "Snippet number " + n,
                                   .content = "Dear customer,\nthank you for order " + n +
                                              ", we reply within two days.\nBest regards, Zo\xC3\xAB "
                                              "M\xC3\xBCller \xE2\x80\x94 {date}",
                                   .enabled = i % 7 != 0,
                                   .useCount = i % 3});
    }
    return snippets;
}

// A snippets file of `count` entries in a folder of its own, and the simulated queue, clock and log
// that the stores opened over it run on.
class LargeFile {
public:
    explicit LargeFile(int count)
        : m_folder(std::filesystem::temp_directory_path() / ("wf-bench-" + Uuid::random().toString()))
    {
        std::filesystem::create_directories(m_folder / "Wrenfold");
        std::ofstream(m_folder / "Wrenfold" / "snippets.json", std::ios::binary)
            << SnippetCodec::encodeList(manySnippets(count));
    }
    LargeFile(const LargeFile&) = delete;
    LargeFile& operator=(const LargeFile&) = delete;
    ~LargeFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::shared_ptr<SnippetStore> open() { return SnippetStore::create(m_queue, m_clock, m_log, m_folder); }
    SimMainQueue& queue() { return m_queue; }

private:
    std::filesystem::path m_folder;
    SimMainQueue m_queue;
    const SimClock m_clock{m_queue, std::chrono::system_clock::now()};
    SimSystemLog m_log;
};

void loadStore(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    LargeFile file(count);
    for (auto _ : state) {
        auto store = file.open();
        if (store->snippets().size() != static_cast<std::size_t>(count)) {
            state.SkipWithError("the file did not load");
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(loadStore)->Name("SnippetStore/load")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One expansion counted and its delayed save handed to the writer: the main thread's part.
void useAndHandOver(benchmark::State& state)
{
    LargeFile file(static_cast<int>(state.range(0)));
    auto store = file.open();
    const Uuid id = store->snippets()[store->snippets().size() / 2].id;
    for (auto _ : state) {
        store->recordUse(id);
        file.queue().advance(SnippetStore::kSaveDelaySeconds);
        state.PauseTiming();
        store->waitForWrites();
        state.ResumeTiming();
    }
    if (store->hasUnsavedChanges()) {
        state.SkipWithError("the change was not saved");
    }
}
BENCHMARK(useAndHandOver)
    ->Name("SnippetStore/useAndHandOverMainThread")
    ->Arg(10000)
    ->Arg(100000)
    // Each round waits for a whole write outside the timing.
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The whole save, encoded, written and flushed on the writer's thread, waited for.
void saveWhole(benchmark::State& state)
{
    LargeFile file(static_cast<int>(state.range(0)));
    auto store = file.open();
    const Uuid id = store->snippets().front().id;
    for (auto _ : state) {
        store->recordUse(id);
        store->saveNow();
    }
    if (store->hasUnsavedChanges()) {
        state.SkipWithError("the change was not saved");
    }
}
BENCHMARK(saveWhole)
    ->Name("SnippetStore/saveWaited")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
