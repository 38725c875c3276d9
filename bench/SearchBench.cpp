// The picker's search at 100 000 snippets: opening lists everything without folding a text, the
// folding runs in slices while the window is open (or all at once when a key comes first), a
// later search only checks which texts changed, and each key runs on the main thread.
#include "LargeStore.h"
#include "engine/SnippetSearch.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace wf {
namespace {

constexpr int kSnippetCount = 100000;
constexpr std::size_t kShownRows = 200;

using bench::LargeStore;

void check(benchmark::State& state, const std::vector<std::size_t>& rows)
{
    if (rows.empty()) {
        state.SkipWithError("nothing was found");
    }
}

void firstOpen(benchmark::State& state)
{
    LargeStore large(kSnippetCount);
    for (auto _ : state) {
        SnippetSearch search(large.store());
        check(state, search.search("", kShownRows));
    }
}
BENCHMARK(firstOpen)->Name("SnippetSearch/firstOpen100000")->Unit(benchmark::kMillisecond);

// One idle moment's share of the folding while the window is open.
void warmUpSlice(benchmark::State& state)
{
    LargeStore large(kSnippetCount);
    auto search = std::make_unique<SnippetSearch>(large.store());
    for (auto _ : state) {
        if (search->warmUp(2000)) {
            state.PauseTiming();
            search = std::make_unique<SnippetSearch>(large.store());
            state.ResumeTiming();
        }
    }
}
BENCHMARK(warmUpSlice)->Name("SnippetSearch/warmUpSlice2000of100000")->Unit(benchmark::kMillisecond);

// The worst first key: typed before any slice ran, it folds every text itself.
void firstKeyCold(benchmark::State& state)
{
    LargeStore large(kSnippetCount);
    for (auto _ : state) {
        SnippetSearch search(large.store());
        search.search("", kShownRows);
        check(state, search.search("o", kShownRows));
    }
}
BENCHMARK(firstKeyCold)->Name("SnippetSearch/firstKeyCold100000")->Unit(benchmark::kMillisecond);

void openAfterAUse(benchmark::State& state)
{
    LargeStore large(kSnippetCount);
    SnippetSearch search(large.store());
    search.search("", kShownRows);
    const Uuid id = large.store().snippets()[kSnippetCount / 2].id;
    for (auto _ : state) {
        large.store().recordUse(id);
        check(state, search.search("", kShownRows));
    }
}
BENCHMARK(openAfterAUse)->Name("SnippetSearch/openAfterAUse100000")->Unit(benchmark::kMillisecond);

// The costliest key: a query that matches much and is not narrowed from the one before.
void searchKeyFresh(benchmark::State& state)
{
    LargeStore large(kSnippetCount);
    SnippetSearch search(large.store());
    search.search("", kShownRows);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        check(state, search.search(flip ? "regards" : "order", kShownRows));
    }
}
BENCHMARK(searchKeyFresh)->Name("SnippetSearch/searchKeyFresh100000")->Unit(benchmark::kMillisecond);

// Typing "number 99": each key after the first narrows the matches of the one before.
void searchKeyTyping(benchmark::State& state)
{
    LargeStore large(kSnippetCount);
    SnippetSearch search(large.store());
    const std::string query = "number 99";
    std::size_t typed = 0;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        check(state, search.search(query.substr(0, typed), kShownRows));
    }
}
BENCHMARK(searchKeyTyping)->Name("SnippetSearch/searchKeyTyping100000")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
