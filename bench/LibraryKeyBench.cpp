// One user keystroke, as in HandleKeyBench, with a library of 10 000 snippets beside the user's own
// 10 000: the difference from BM_HandleKey_10000Snippets is what the library adds per key.
#include "UnmatchedSnippets.h"
#include "app/AppController.h"
#include "model/SnippetCodec.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace

BENCHMARK(BM_HandleKey_10000Snippets_And10000InALibrary);
