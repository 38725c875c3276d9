// One user keystroke through the tap, the monitor and the controller's key handler (append and
// match), on the simulated desktop. The figure must not grow with the number of snippets.
#include "UnmatchedSnippets.h"
#include "app/AppController.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

wf::InputEvent key(char16_t unit)
{
    wf::InputEvent event;
    event.key = unit == u' ' ? wf::Key::space : wf::Key::other;
    event.text = std::u16string(1, unit);
    return event;
}

std::vector<wf::InputEvent> typedText()
{
    const std::u16string text = u"the quick brown fox jumps over the lazy dog while typing a long letter ";
    std::vector<wf::InputEvent> events;
    for (char16_t unit : text) {
        events.push_back(key(unit));
    }
    return events;
}

void runKeystrokes(benchmark::State& state, std::vector<wf::Snippet> snippets)
{
    const std::string probe = snippets.empty() ? ".ty" : snippets.front().abbreviation;
    wf::SimPlatform platform;
    platform.accessPermission.setGranted(true);
    const auto controller = wf::AppController::create(platform.services());
    if (!snippets.empty()) {
        controller->store().setSnippets(std::move(snippets));
    }
    const auto events = typedText();
    std::size_t next = 0;
    // Fills the buffer to its bound first, as after a while of typing.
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
    // The keys did reach the matcher: typing a real abbreviation schedules its expansion.
    platform.eventTaps.deliver(key(u' '));
    for (char unit : probe) {
        platform.eventTaps.deliver(key(static_cast<char16_t>(unit)));
    }
    if (platform.mainQueue.pendingCount() != pending + 1) {
        state.SkipWithError("typing an abbreviation scheduled no expansion");
    }
}

void BM_HandleKey_10000Snippets(benchmark::State& state)
{
    runKeystrokes(state, wf::bench::unmatchedSnippets(10000, 42, ""));
}

void BM_HandleKey_4SampleSnippets(benchmark::State& state)
{
    runKeystrokes(state, {});
}

} // namespace

BENCHMARK(BM_HandleKey_10000Snippets);
BENCHMARK(BM_HandleKey_4SampleSnippets);
