// The main thread's share of the day's first save at 100 000 snippets: the one save that also
// takes the day's backup copy of the whole file. Files are real, in a folder of the run's own.
#include "RealisticSnippets.h"
#include "app/AppController.h"
#include "platform/sim/SimPlatform.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

namespace wf {
namespace {

namespace fs = std::filesystem;

constexpr double kDaySeconds = 24 * 60 * 60;

// A folder of its own under the temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "wf-bench-save-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Per iteration: a new day, one use counted, and the save it schedules timed on the main thread.
void BM_FirstSaveOfTheDay(benchmark::State& state)
{
    const ScratchFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    SimPlatform platform(folder.path(), std::chrono::system_clock::now());
    const auto controller = AppController::create(platform.services());
    SnippetStore& store = controller->store();
    store.setSnippets(bench::realisticSnippets(state.range(0)));
    store.saveNow();
    const fs::path backups = store.filePath().parent_path() / AppController::kBackupFolderName;
    std::size_t days = 0;
    for (auto _ : state) {
        platform.mainQueue.advance(kDaySeconds);
        store.recordUse(store.snippets()[days % store.snippets().size()].id);
        ++days;
        const auto start = std::chrono::steady_clock::now();
        platform.mainQueue.advance(SnippetStore::kSaveDelaySeconds);
        const auto took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        // Waits only for writes already handed over: the timed part must have handed this one.
        store.waitForWrites();
        if (store.hasUnsavedChanges()) {
            state.SkipWithError("the save was not handed over in the timed part");
            return;
        }
    }
    std::error_code ignored;
    const auto copies = static_cast<std::size_t>(
        std::distance(fs::directory_iterator(backups, ignored), fs::directory_iterator()));
    // Fourteen copies are kept unless the settings say otherwise.
    if (copies < std::min<std::size_t>(days, 14)) {
        state.SkipWithError("a day's copy was not taken");
    }
}
BENCHMARK(BM_FirstSaveOfTheDay)
    ->Arg(100000)
    // Each iteration writes the whole file twice beside the timed part: a fixed count keeps it short.
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
