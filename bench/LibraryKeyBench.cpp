// One user keystroke, as in HandleKeyBench, with a library of 10 000 snippets beside the user's own
// 10 000: the difference from BM_HandleKey_10000Snippets is what the library adds per key.
#include "UnmatchedSnippets.h"
#include "app/AppController.h"
#include "model/SnippetCodec.h"
#include "platform/sim/SimPlatform.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

wf::InputEvent key(char16_t unit)
{
    wf::InputEvent event;
    event.key = unit == u' ' ? wf::Key::space : wf::Key::other;
    event.text = std::u16string(1, unit);
    return event;
}

// A folder of the benchmark's own for the library file, the settings and the user's data.
struct ScratchFolder {
    ScratchFolder()
        : path(std::filesystem::temp_directory_path() / ("wf-library-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

void BM_HandleKey_10000Snippets_And10000InALibrary(benchmark::State& state)
{
    const ScratchFolder folder;
    const std::filesystem::path libraryFile = folder.path / "team" / "snippets.json";
    std::filesystem::create_directories(libraryFile.parent_path());
    auto library = wf::bench::unmatchedSnippets(10000, 7, "");
    // The probe at the end: typed, it proves the keys reach the library's index.
    library.push_back(wf::Snippet{.abbreviation = "zqxlib", .label = "", .content = "from the library"});
    std::ofstream(libraryFile) << wf::SnippetCodec::encodeList(library);

    wf::SimPlatform platform(folder.path);
    platform.accessPermission.setGranted(true);
    const auto controller = wf::AppController::create(platform.services());
    controller->store().setSnippets(wf::bench::unmatchedSnippets(10000, 42, ""));
    wf::Settings settings = controller->settings().settings();
    settings.setLibraries({{libraryFile.string(), true}});
    if (controller->settings().save(settings) || controller->libraries().all().size() != 1) {
        state.SkipWithError("the library did not open");
        return;
    }
    // Read on a thread of its own, then indexed step by step.
    const wf::SnippetLibrary& opened = *controller->libraries().all()[0];
    while (!(opened.store().isLoaded() && opened.indexWhole())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        platform.mainQueue.advance(wf::SnippetLibraries::kIndexStepDelaySeconds);
    }
    platform.mainQueue.advance(1.0);

    const std::u16string text = u"the quick brown fox jumps over the lazy dog while typing a long letter ";
    std::vector<wf::InputEvent> events;
    for (char16_t unit : text) {
        events.push_back(key(unit));
    }
    std::size_t next = 0;
    for (int i = 0; i < 100; ++i) {
        platform.eventTaps.deliver(events[next]);
        next = (next + 1) % events.size();
    }
    const std::size_t pending = platform.mainQueue.pendingCount();
    for (auto _ : state) {
        platform.eventTaps.deliver(events[next]);
        next = (next + 1) % events.size();
    }
    if (platform.mainQueue.pendingCount() != pending) {
        state.SkipWithError("a keystroke scheduled an expansion");
    }
    platform.eventTaps.deliver(key(u' '));
    for (const char unit : std::string("zqxlib")) {
        platform.eventTaps.deliver(key(static_cast<char16_t>(unit)));
    }
    if (platform.mainQueue.pendingCount() != pending + 1) {
        state.SkipWithError("typing the library's abbreviation scheduled no expansion");
    }
}

// What the main thread spends on opening a library of 100 000 snippets: listing it (the read
// goes to a thread of its own, not timed), taking its list in and indexing it step by step;
// longest_step_ms is the longest the main thread was held at a time.
void BM_OpenLibrary_100000Snippets_MainThread(benchmark::State& state)
{
    const ScratchFolder folder;
    const std::filesystem::path libraryFile = folder.path / "team" / "snippets.json";
    std::filesystem::create_directories(libraryFile.parent_path());
    std::ofstream(libraryFile) << wf::SnippetCodec::encodeList(wf::bench::unmatchedSnippets(100000, 7, ""));

    wf::SimPlatform platform(folder.path);
    const auto controller = wf::AppController::create(platform.services());
    double longestMilliseconds = 0;
    for (auto _ : state) {
        wf::Settings settings = controller->settings().settings();
        settings.setLibraries({{libraryFile.string(), true}});
        const auto listed = std::chrono::steady_clock::now();
        controller->settings().save(settings);
        double mainThreadSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - listed).count();
        const auto& libraries = controller->libraries().all();
        while (libraries.size() == 1 && !(libraries[0]->store().isLoaded() && libraries[0]->indexWhole())) {
            if (!libraries[0]->store().isLoaded()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const auto handedOver = std::chrono::steady_clock::now();
            platform.mainQueue.advance(wf::SnippetLibraries::kIndexStepDelaySeconds);
            const double step =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - handedOver).count();
            longestMilliseconds = std::max(longestMilliseconds, step * 1000);
            mainThreadSeconds += step;
        }
        state.SetIterationTime(mainThreadSeconds);
        state.PauseTiming();
        settings.setLibraries({});
        controller->settings().save(settings);
        state.ResumeTiming();
    }
    state.counters["longest_step_ms"] = longestMilliseconds;
}

} // namespace

BENCHMARK(BM_HandleKey_10000Snippets_And10000InALibrary);
BENCHMARK(BM_OpenLibrary_100000Snippets_MainThread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
