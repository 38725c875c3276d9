/*
 * Times what one typed character costs in the match engine, as the snippet list grows. A seeded
 * list is generated, a fixed text is cut into characters, and each iteration appends one of them
 * and asks for a match. The text is replayed in a circle for as long as the benchmark runs, so the
 * buffer carries over from one iteration to the next until a match empties it. The same loop runs
 * against the index and against the bare list; a last benchmark times filling the index itself.
 */
#include "engine/AbbreviationIndex.h"
#include "engine/MatchEngine.h"
#include "model/Snippet.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace wf {
namespace {

// The samples first, then sample-like abbreviations: mostly ".word", some plain words that take
// the boundary test, all with templates of a realistic size.
std::vector<Snippet> snippetList(std::int64_t count)
{
    std::vector<Snippet> list = Snippet::samples();
    // Seeded with the count, so repeated runs at one size get the same list.
    std::mt19937 random(static_cast<std::mt19937::result_type>(count));
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(3, 7);
    std::bernoulli_distribution word(0.25);
    while (static_cast<std::int64_t>(list.size()) < count) {
        std::string abbreviation = word(random) ? "" : ".";
        // The length is drawn once, before the first letter, giving three to seven letters.
        // Nothing filters out repeats, so two snippets can share an abbreviation.
        for (int n = length(random); n > 0; --n) {
            abbreviation += static_cast<char>(letter(random));
        }
        list.push_back(Snippet{.abbreviation = abbreviation,
                               .label = "Snippet " + abbreviation,
                               .content = "Dear {clipboard}, thank you for your message of {date}. {cursor}",
                               .enabled = true,
                               .useCount = 0});
    }
    // Cuts the list when the samples alone exceed the count; otherwise the size already fits.
    list.resize(static_cast<std::size_t>(count));
    return list;
}

// Prose with words that walk the index some way, as typing does.
const std::string kTyped = "Thanks for the update on the contract; I will read it tonight and reply tomorrow "
                           "morning. Could you also send the revised date for the review, the figures from "
                           "March and the .tyres report? Best regards, Maren ";

// The literal is broken before "e, s" because a hex escape takes every hex digit that follows it:
// "\xA9e" would be read as one escape.
const std::string kTypedAccented =
    "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
    "e, s\xE2\x80\x99il vous "
    "pla\xC3\xAEt \xE2\x80\x94 d\xC3\xA9j\xC3\xA0 vu \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ";

// Splits into one keystroke's text per character.
std::vector<std::string> keystrokes(const std::string& text)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        // Unsigned, because a plain char may be signed and 0xC3 would then compare as negative.
        // The lead byte gives the length: 0xC3 means two bytes, 0xE2 three, 0xF0 four. The text
        // must be valid UTF-8.
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        keys.push_back(text.substr(i, length));
        i += length;
    }
    return keys;
}

// One keystroke as the key handler runs it: append, match, empty the buffer on a match.
void typeWithIndex(benchmark::State& state, const std::string& typed, bool followingTheCase = false)
{
    auto list = snippetList(state.range(0));
    for (Snippet& snippet : list) {
        // Written for both values, so the samples' own setting never counts.
        snippet.matchCase = followingTheCase;
    }
    const AbbreviationIndex index(list);
    const auto keys = keystrokes(typed);
    MatchEngine engine;
    std::size_t next = 0;
    std::int64_t matches = 0;
    for (auto _ : state) {
        engine.append(keys[next]);
        const auto found = engine.match(index);
        if (found) {
            ++matches;
            engine.reset();
        }
        benchmark::DoNotOptimize(found);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    // Divided by the iterations: 5 matches in 1000 keystrokes show as 0.005.
    state.counters["matches"] =
        benchmark::Counter(static_cast<double>(matches), benchmark::Counter::kAvgIterations);
}

void BM_Keystroke(benchmark::State& state)
{
    typeWithIndex(state, kTyped);
}
BENCHMARK(BM_Keystroke)->Arg(4)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_KeystrokeAccented(benchmark::State& state)
{
    typeWithIndex(state, kTypedAccented);
}
BENCHMARK(BM_KeystrokeAccented)->Arg(4)->Arg(10000);

// Every snippet follows the typed case: its raised spellings are keys of their own.
void BM_KeystrokeEveryCaseFollowing(benchmark::State& state)
{
    typeWithIndex(state, kTyped, true);
}
BENCHMARK(BM_KeystrokeEveryCaseFollowing)->Arg(4)->Arg(100000);

// The plain rule, for comparison: its cost grows with the list.
void BM_KeystrokePlainRule(benchmark::State& state)
{
    const auto list = snippetList(state.range(0));
    const auto keys = keystrokes(kTyped);
    MatchEngine engine;
    std::size_t next = 0;
    for (auto _ : state) {
        engine.append(keys[next]);
        const auto found = engine.match(list);
        if (found) {
            engine.reset();
        }
        benchmark::DoNotOptimize(found);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_KeystrokePlainRule)->Arg(4)->Arg(1000);

void BM_IndexRebuild(benchmark::State& state)
{
    const auto list = snippetList(state.range(0));
    AbbreviationIndex index;
    for (auto _ : state) {
        // The same index is filled again each time, so every pass after the first also replaces
        // the earlier contents.
        index.rebuild(list);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_IndexRebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wf
