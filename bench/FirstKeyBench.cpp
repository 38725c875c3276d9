// The key after an expansion, and one edit, at growing list sizes: neither may grow with N.
#include "RealisticSnippets.h"
#include "app/AppController.h"
#include "engine/AbbreviationIndex.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace wf {
namespace {

InputEvent key(char unit)
{
    InputEvent event;
    event.key = unit == ' ' ? Key::space : Key::other;
    event.text = std::u16string(1, static_cast<char16_t>(unit));
    return event;
}

// Every snippet follows the typed case, so the index holds each one's raised spellings too.
std::vector<Snippet> everyFollowingTheCase(std::int64_t count)
{
    auto snippets = bench::realisticSnippets(count);
    for (Snippet& snippet : snippets) {
        snippet.matchCase = true;
    }
    return snippets;
}

// Per iteration: an expansion runs to its end (its use counted), then one more key is timed.
// With every snippet following the case, the abbreviation is typed in capitals.
void firstKeyAfterExpansion(benchmark::State& state, bool followingTheCase)
{
    SimPlatform platform;
    platform.accessPermission.setGranted(true);
    const auto controller = AppController::create(platform.services());
    auto snippets =
        followingTheCase ? everyFollowingTheCase(state.range(0)) : bench::realisticSnippets(state.range(0));
    const std::string abbreviation =
        followingTheCase ? text::CaseMapping::ofProgram().capitals(snippets.back().abbreviation)
                         : snippets.back().abbreviation;
    controller->store().setSnippets(std::move(snippets));
    const std::int64_t usesBefore = controller->store().totalExpansions();
    std::int64_t expansions = 0;
    for (auto _ : state) {
        platform.eventTaps.deliver(key(' '));
        for (char unit : abbreviation) {
            platform.eventTaps.deliver(key(unit));
        }
        platform.mainQueue.advance(1.0);
        ++expansions;
        const auto start = std::chrono::steady_clock::now();
        platform.eventTaps.deliver(key('x'));
        const auto took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    if (controller->store().totalExpansions() != usesBefore + expansions) {
        state.SkipWithError("the abbreviation did not expand every time");
    }
}

void BM_FirstKeyAfterExpansion(benchmark::State& state)
{
    firstKeyAfterExpansion(state, false);
}
BENCHMARK(BM_FirstKeyAfterExpansion)
    ->Arg(4)
    ->Arg(10000)
    ->Arg(100000)
    // Each iteration runs a whole expansion beside the timed key: a fixed count keeps it short.
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FirstKeyAfterExpansionEveryCaseFollowing(benchmark::State& state)
{
    firstKeyAfterExpansion(state, true);
}
BENCHMARK(BM_FirstKeyAfterExpansionEveryCaseFollowing)
    ->Arg(4)
    ->Arg(100000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// One snippet's abbreviation edited in the index, as a keystroke in the form causes.
void BM_IndexUpdateOneSnippet(benchmark::State& state)
{
    auto snippets = bench::realisticSnippets(state.range(0));
    AbbreviationIndex index(snippets);
    Snippet edited = snippets[snippets.size() / 2];
    const std::string base = edited.abbreviation;
    std::int64_t n = 0;
    for (auto _ : state) {
        edited.abbreviation = base + std::to_string(n++ % 10);
        index.update(edited);
    }
}
BENCHMARK(BM_IndexUpdateOneSnippet)->Arg(4)->Arg(100000);

void BM_IndexBuildRealistic(benchmark::State& state)
{
    const auto snippets = bench::realisticSnippets(state.range(0));
    for (auto _ : state) {
        AbbreviationIndex index(snippets);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_IndexBuildRealistic)->Arg(4)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IndexBuildEveryCaseFollowing(benchmark::State& state)
{
    const auto snippets = everyFollowingTheCase(state.range(0));
    for (auto _ : state) {
        AbbreviationIndex index(snippets);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_IndexBuildEveryCaseFollowing)->Arg(4)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
