#include "engine/Expander.h"
#include "engine/HtmlTemplate.h"
#include "engine/Template.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace wf {
namespace {

// A formatted reply: a heading, a list, a link, a date and the clipboard in bold, repeated to the
// size asked for; the same text plain for the plain run.
Snippet reply(std::int64_t paragraphs, bool formatted)
{
    Snippet snippet{.abbreviation = ".re", .label = "", .content = ""};
    for (std::int64_t i = 0; i < paragraphs; ++i) {
        snippet.content += "Re: your order\nThank you for order {clipboard} of {date:d MMMM yyyy}.\n"
                           "\u2022 Shipped today\n\u2022 Tracking at example.org\n";
        snippet.html += "<h2>Re: your order</h2><p>Thank you for order <b>{clipboard}</b> of "
                        "<i>{date:d MMMM yyyy}</i>.</p><ul><li>Shipped <u>today</u></li><li>Tracking at "
                        "<a href=\"https://example.org/track?id=1&amp;n=2\">example.org</a></li></ul>";
    }
    snippet.content += "{cursor}";
    snippet.html += "<p>{cursor}</p>";
    if (!formatted) {
        snippet.html.clear();
    }
    return snippet;
}

// What one expansion does from the match to the paste: reads the clipboard, renders both forms
// and puts them on the clipboard; the run's later steps (paste, caret, restore) then drain.
void BM_PastePreparation(benchmark::State& state, bool formatted)
{
    SimPlatform platform;
    platform.pasteboard.copy(
        {{{kPlainTextType, SimPasteboard::bytes("#4711")},
          {kHtmlType, SimPasteboard::bytes("<meta charset=\"utf-8\"><span>#4711</span>")}}});
    const auto expander = Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords,
                                           platform.expansionSchedule);
    const Snippet snippet = reply(state.range(0), formatted);
    const std::vector<TemplatePiece> pieces{{snippet.content, false}};
    for (auto _ : state) {
        const auto now = std::chrono::system_clock::now();
        const auto clipboard = platform.pasteboard.string(kPlainTextType);
        auto rendered = Template::render(pieces, clipboard, now);
        if (HtmlTemplate::carries(snippet, pieces)) {
            rendered.html =
                HtmlTemplate::render(snippet.html, clipboard, platform.pasteboard.string(kHtmlType), now);
        }
        benchmark::DoNotOptimize(expander->run(0, rendered));
        state.PauseTiming();
        platform.mainQueue.advance(Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds +
                                   Expander::kRestoreDelaySeconds);
        state.ResumeTiming();
    }
    state.SetLabel(formatted ? "formatted" : "plain");
}

BENCHMARK_CAPTURE(BM_PastePreparation, plain, false)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PastePreparation, formatted, true)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace wf
