// Imports from other expanders and the reload after an outside edit, at 10 000 snippets: both
// run on the main thread.
#include "model/SnippetCodec.h"
#include "model/SnippetFileSync.h"
#include "model/SnippetStore.h"
#include "model/import/ImportSummary.h"
#include "model/import/SnippetImporter.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimFileWatcher.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace wf {
namespace {

// The benchmark names repeat this number, so they must change with it.
constexpr int kCount = 10000;

// Each match uses the one global variable and a cursor mark, so no entry is plain text alone. For
// i = 3 the trigger is ":s3" and the label "Match 3".
std::string espansoFile()
{
    std::string text =
        "global_vars:\n  - name: today\n    type: date\n    params: {format: \"%d %b %Y\"}\nmatches:\n";
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        text += "  - trigger: \":s" + n + "\"\n    label: Match " + n +
                "\n    replace: \"Dear customer, about order " + n + " of {{today}}: $|$\"\n";
    }
    return text;
}

std::string beeftextFile()
{
    std::string text = "{\"combos\": [";
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        // The comma goes before each entry but the first, so the array stays valid JSON with no
        // trailing comma.
        text += std::string(i == 0 ? "" : ",") + "{\"keyword\": \"b" + n + "\", \"name\": \"Combo " + n +
                "\", \"snippet\": \"Order " + n + " #{dateTime:dd MMM yyyy} #{cursor}\"}";
    }
    return text + "]}";
}

// The caller builds the bytes before the loop, so the timing covers decoding and comparing, not
// making the input.
void decodeAndSummarise(benchmark::State& state, const std::string& name, const std::string& bytes)
{
    const SnippetList current(Snippet::samples());
    for (auto _ : state) {
        auto imported = SnippetImporter::decode(name, bytes);
        // std::get throws if decoding gave anything but a list, so a failed import cannot pass as
        // a fast one.
        const auto summary = ImportSummary::of(current, std::get<ImportedList>(imported));
        benchmark::DoNotOptimize(summary.added());
    }
}

void BM_ImportEspanso10000(benchmark::State& state)
{
    decodeAndSummarise(state, "base.yml", espansoFile());
}
BENCHMARK(BM_ImportEspanso10000)->Unit(benchmark::kMillisecond);

void BM_ImportBeeftext10000(benchmark::State& state)
{
    decodeAndSummarise(state, "combos.json", beeftextFile());
}
BENCHMARK(BM_ImportBeeftext10000)->Unit(benchmark::kMillisecond);

// An outside edit of one snippet in a file of 10 000: read, decode, compare, take over.
void BM_OutsideEditReload10000(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / ("wf-bench-" + Uuid::random().toString());
    std::vector<Snippet> snippets;
    for (int i = 0; i < kCount; ++i) {
        snippets.push_back(Snippet{.abbreviation = ".s" + std::to_string(i),
                                   .label = "Label",
                                   .content = "Dear customer, about order " + std::to_string(i)});
    }
    // An output stream creates no folders, so this comes first. The stream below is a temporary,
    // closed at the end of its statement: the file is complete before the store opens it.
    std::filesystem::create_directories(folder / "Wrenfold");
    std::ofstream(folder / "Wrenfold" / "snippets.json", std::ios::binary)
        << SnippetCodec::encodeList(snippets);
    SimMainQueue queue;
    SimClock clock(queue, {});
    SimFileWatcher watcher;
    SimSystemLog log;
    const auto store = SnippetStore::create(queue, clock, log, folder);
    const auto sync = SnippetFileSync::create(*store, watcher, queue);
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The number rises each round, "edited 1" then "edited 2", so each reload meets a changed
        // file.
        snippets[0].content = "edited " + std::to_string(++edit);
        std::ofstream(store->filePath(), std::ios::binary | std::ios::trunc)
            << SnippetCodec::encodeList(snippets);
        // The simulated watcher is told by hand, once the file is written and closed.
        watcher.changed(store->filePath());
        state.ResumeTiming();
        // Simulated time moves on by the settle delay: the timing holds the work that falls due,
        // not a real wait.
        queue.advance(SnippetFileSync::kSettleDelaySeconds);
    }
    // With an error code the removal does not throw, so a leftover folder does not fail the run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_OutsideEditReload10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
