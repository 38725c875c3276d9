// The picker window at 100 000 snippets, offscreen: opening it (its first search ranks every
// snippet) and one key typed into its search field. Built with the interface (not core-only).
#include "../LargeStore.h"
#include "model/SnippetStore.h"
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

using bench::LargeStore;

// The first open of the program's life: the window exists (it is made at start), no text is
// folded yet.
void firstOpen(benchmark::State& state)
{
    LargeStore large(kSnippetCount);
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
    LargeStore large(kSnippetCount);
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
    LargeStore large(kSnippetCount);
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
