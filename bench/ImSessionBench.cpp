// The input-method addon's own work per typed key (the key before the input method and its text
// after it), with a mirror of many snippets and a field that reports surrounding text; and what
// taking the program's state costs the addon (decoding and rebuilding the mirror).
#include "UnmatchedSnippets.h"
#include "imcore/ImSession.h"
#include "imcore/SnippetMirror.h"
#include "link/LinkCodec.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

// The contents end in a cursor mark, as the program's state often has them.
std::vector<wf::Snippet> mirroredSnippets(std::int64_t count)
{
    return wf::bench::unmatchedSnippets(count, 7, " {cursor}");
}

void perKey(benchmark::State& state)
{
    wf::im::SnippetMirror mirror;
    mirror.update(mirroredSnippets(state.range(0)), false, true, {});
    wf::im::ImSession session(mirror,
                              wf::im::ExpansionSources{[] { return std::nullopt; },
                                                       [] { return std::chrono::system_clock::now(); }});
    const std::string text = "the quick brown fox jumps over the lazy dog while typing a long letter ";
    // What a text editor reports around the caret: the line so far.
    const std::string line(200, 'x');
    std::size_t at = 0;
    for (auto _ : state) {
        wf::im::FieldState field{true, line, 200, 200, false, false};
        const std::string key(1, text[at]);
        at = (at + 1) % text.size();
        benchmark::DoNotOptimize(session.keyPressed(wf::im::KeyInput::character, field));
        benchmark::DoNotOptimize(session.typed(key, true, field));
    }
}
BENCHMARK(perKey)->Arg(4)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void takeState(benchmark::State& state)
{
    const std::string payload = wf::link::LinkCodec::encode(
        wf::link::StateMessage{false, true, mirroredSnippets(state.range(0)), {}, {}});
    wf::im::SnippetMirror mirror;
    for (auto _ : state) {
        auto decoded = wf::link::LinkCodec::decodeState(payload);
        auto& message = std::get<wf::link::StateMessage>(decoded);
        mirror.update(std::move(message.snippets), message.paused, message.backendActive,
                      message.excludedPrograms);
    }
    state.SetLabel(std::to_string(payload.size() / 1024) + " KiB");
}
BENCHMARK(takeState)->Arg(10000)->Unit(benchmark::kMillisecond);

void decodeState(benchmark::State& state)
{
    const std::string payload = wf::link::LinkCodec::encode(
        wf::link::StateMessage{false, true, mirroredSnippets(state.range(0)), {}, {}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(wf::link::LinkCodec::decodeState(payload));
    }
}
BENCHMARK(decodeState)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
