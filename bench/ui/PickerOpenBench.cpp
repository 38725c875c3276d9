// The picker window at 100 000 snippets, offscreen: opening it (its first search ranks every
// snippet) and one key typed into its search field. Built with the interface (not core-only).
#include "model/SnippetStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"
#include "ui/SnippetPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace wf {
namespace {

constexpr int kSnippetCount = 100000;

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
                               ". We will get back to you within two working days.\n\nBest "
                               "regards,\nZo\xC3\xAB M\xC3\xBCller \xE2\x80\x94 {date} {cursor}",
                    .enabled = i % 7 != 0,
                    .useCount = i % 13});
    }
    return snippets;
}

class LargeStore {
public:
    LargeStore() { m_store->setSnippets(manySnippets()); }
    SnippetStore& store() { return *m_store; }

private:
    SimMainQueue m_queue;
    SimClock m_clock{m_queue, std::chrono::system_clock::now()};
    SimSystemLog m_log;
    std::shared_ptr<SnippetStore> m_store = SnippetStore::create(m_queue, m_clock, m_log, std::nullopt);
};

// The first open of the program's life: the window exists (it is made at start), no text is
// folded yet.
void firstOpen(benchmark::State& state)
{
    LargeStore large;
    for (auto _ : state) {
        state.PauseTiming();
        auto picker = std::make_unique<SnippetPicker>(large.store());
        state.ResumeTiming();
        picker->present(std::nullopt);
        QApplication::processEvents();
        if (picker->list()->model()->rowCount() == 0) {
            state.SkipWithError("nothing listed");
        }
        state.PauseTiming();
        picker.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstOpen)->Name("SnippetPicker/firstOpen100000")->Unit(benchmark::kMillisecond);

// A later open, after the snippet chosen last time was counted.
void openAgain(benchmark::State& state)
{
    LargeStore large;
    SnippetPicker picker(large.store());
    picker.present(std::nullopt);
    const Uuid id = large.store().snippets()[kSnippetCount / 2].id;
    for (auto _ : state) {
        picker.hide();
        large.store().recordUse(id);
        picker.present(std::nullopt);
        QApplication::processEvents();
    }
}
BENCHMARK(openAgain)->Name("SnippetPicker/openAgain100000")->Unit(benchmark::kMillisecond);

// One key into a search that matches many snippets, list redrawn.
void searchKey(benchmark::State& state)
{
    LargeStore large;
    SnippetPicker picker(large.store());
    picker.present(std::nullopt);
    picker.searchField()->setText(QStringLiteral("o"));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        picker.searchField()->setText(flip ? QStringLiteral("regards") : QStringLiteral("order"));
        QApplication::processEvents();
    }
}
BENCHMARK(searchKey)->Name("SnippetPicker/searchKey100000")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
