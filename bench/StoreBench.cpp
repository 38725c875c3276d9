// Loading and saving a large snippets file: both run on the main thread, where keystrokes wait.
#include "model/SnippetCodec.h"
#include "model/SnippetStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace wf {
namespace {

constexpr int kSnippetCount = 10000;

std::vector<Snippet> manySnippets()
{
    std::vector<Snippet> snippets;
    snippets.reserve(kSnippetCount);
    for (int i = 0; i < kSnippetCount; ++i) {
        const std::string n = std::to_string(i);
        snippets.push_back(
            Snippet{.abbreviation = ".s" + n,
                    .label = "Snippet number " + n,
                    .content = "Dear customer,\n\nthank you for your message about order " + n +
                               ". We will get back to you within two working days.\n\nBest regards,\n"
                               "Zo\xC3\xAB M\xC3\xBCller \xE2\x80\x94 {date} {cursor}",
                    .enabled = i % 7 != 0,
                    .useCount = i});
    }
    return snippets;
}

// A snippets file of 10 000 entries in a folder of its own.
class LargeFile {
public:
    LargeFile() : m_folder(std::filesystem::temp_directory_path() / ("wf-bench-" + Uuid::random().toString()))
    {
        std::filesystem::create_directories(m_folder / "Wrenfold");
        std::ofstream(m_folder / "Wrenfold" / "snippets.json", std::ios::binary)
            << SnippetCodec::encodeList(manySnippets());
    }
    LargeFile(const LargeFile&) = delete;
    LargeFile& operator=(const LargeFile&) = delete;
    ~LargeFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

void loadStore(benchmark::State& state)
{
    const LargeFile file;
    SimMainQueue queue;
    const SimClock clock(queue, std::chrono::system_clock::now());
    SimSystemLog log;
    for (auto _ : state) {
        auto store = SnippetStore::create(queue, clock, log, file.folder());
        if (store->snippets().size() != kSnippetCount) {
            state.SkipWithError("the file did not load");
        }
    }
}
BENCHMARK(loadStore)->Name("SnippetStore/load10000")->Unit(benchmark::kMillisecond);

void saveStore(benchmark::State& state)
{
    const LargeFile file;
    SimMainQueue queue;
    const SimClock clock(queue, std::chrono::system_clock::now());
    SimSystemLog log;
    auto store = SnippetStore::create(queue, clock, log, file.folder());
    const Uuid id = store->snippets().front().id;
    for (auto _ : state) {
        // One expansion counted, then written at once: the delayed save's work.
        store->recordUse(id);
        store->saveNow();
    }
    if (store->snippets().front().useCount == 0) {
        state.SkipWithError("no use was counted");
    }
}
BENCHMARK(saveStore)->Name("SnippetStore/save10000")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
