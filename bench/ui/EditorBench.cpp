// The editor and the tray menu at growing list sizes, offscreen, on the UI thread.
#include "../RealisticSnippets.h"
#include "app/AppController.h"
#include "model/SnippetCodec.h"
#include "platform/sim/SimPlatform.h"
#include "ui/AccessSettingsOpener.h"
#include "ui/EditorView.h"
#include "ui/MenuContent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace wf {
namespace {

// The real controller over an in-memory store holding this many realistic snippets.
struct Program {
    explicit Program(std::int64_t count)
    {
        platform.accessPermission.setGranted(true);
        controller = AppController::create(platform.services());
        controller->store().setSnippets(bench::realisticSnippets(count));
        // Indexing steps done, as a while after start.
        platform.mainQueue.advance(1.0);
        settingsOpener = std::make_unique<AccessSettingsOpener>(
            *controller, nullptr, [](const std::string&, std::function<void(bool)> done) { done(false); });
    }
    SimPlatform platform;
    std::shared_ptr<AppController> controller;
    std::unique_ptr<AccessSettingsOpener> settingsOpener;
};

constexpr qint64 kIdleMilliseconds = 500;

// Lets the window lay out and paint what changed.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

std::unique_ptr<EditorView> openEditor(Program& program)
{
    auto editor = std::make_unique<EditorView>(*program.controller, *program.settingsOpener);
    editor->resize(880, 580);
    editor->show();
    settle();
    return editor;
}

void BM_EditorOpen(benchmark::State& state)
{
    Program program(state.range(0));
    for (auto _ : state) {
        auto editor = openEditor(program);
        state.PauseTiming();
        editor.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorOpen)->Arg(4)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One key typed into the search field and the list redrawn; the word is typed and taken back.
void BM_SearchKey(benchmark::State& state)
{
    Program program(state.range(0));
    auto editor = openEditor(program);
    auto* search = editor->findChild<QLineEdit*>(QStringLiteral("search"));
    const QString word = QStringLiteral("meeting");
    std::vector<QString> keys;
    for (qsizetype n = 1; n <= word.size(); ++n) {
        keys.push_back(word.left(n));
    }
    for (qsizetype n = word.size() - 1; n >= 0; --n) {
        keys.push_back(word.left(n));
    }
    // The first search folds every snippet's texts once; that is measured on its own below.
    search->setText(keys.front());
    search->clear();
    settle();
    std::size_t next = 0;
    for (auto _ : state) {
        search->setText(keys[next]);
        settle();
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_SearchKey)->Arg(4)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The slowest kind of key: a search that does not hold the previous one scans every snippet.
void BM_SearchKeyWholeList(benchmark::State& state)
{
    Program program(state.range(0));
    auto editor = openEditor(program);
    auto* search = editor->findChild<QLineEdit*>(QStringLiteral("search"));
    const QString words[] = {QStringLiteral("invoice"), QStringLiteral("regards")};
    search->setText(words[1]);
    settle();
    int next = 0;
    for (auto _ : state) {
        search->setText(words[next]);
        settle();
        next = 1 - next;
    }
}
BENCHMARK(BM_SearchKeyWholeList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first search key, typed at once after the editor opened (idle: 0) or once the window
// has been idle a moment (idle: 1).
void BM_SearchFirstKey(benchmark::State& state)
{
    Program program(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = openEditor(program);
        auto* search = editor->findChild<QLineEdit*>(QStringLiteral("search"));
        if (state.range(1) != 0) {
            QElapsedTimer idle;
            idle.start();
            while (idle.elapsed() < kIdleMilliseconds) {
                QCoreApplication::processEvents();
            }
        }
        state.ResumeTiming();
        search->setText(QStringLiteral("m"));
        settle();
        state.PauseTiming();
        editor.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchFirstKey)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"snippets", "idle"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Import… of N new snippets with the editor open: decode the file's bytes, merge, redraw.
void BM_Import(benchmark::State& state)
{
    Program program(4);
    auto editor = openEditor(program);
    const auto incoming = bench::realisticSnippets(state.range(0), 99);
    const std::string bytes = SnippetCodec::encodeList(incoming);
    const std::vector<Snippet> samples = program.controller->store().snippets().toVector();
    for (auto _ : state) {
        auto decoded = SnippetCodec::decodeList(bytes);
        program.controller->store().merge(std::get<std::vector<Snippet>>(decoded));
        settle();
        state.PauseTiming();
        program.controller->store().setSnippets(samples);
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One key typed into the selected snippet's label: the store, the row and the form follow.
void BM_FormKey(benchmark::State& state)
{
    Program program(state.range(0));
    auto editor = openEditor(program);
    auto* list = editor->findChild<QListView*>(QStringLiteral("snippetList"));
    list->setCurrentIndex(list->model()->index(list->model()->rowCount() / 2, 0));
    settle();
    auto* label = editor->findChild<QLineEdit*>(QStringLiteral("label"));
    label->setFocus();
    label->end(false);
    int typed = 0;
    for (auto _ : state) {
        // Eight letters typed, then eight taken back, so the label does not grow without end.
        QTest::keyClick(label, typed++ % 16 < 8 ? Qt::Key_X : Qt::Key_Backspace);
        settle();
    }
    if (program.controller->store().snippets()[program.controller->store().snippets().size() / 2].label ==
            bench::realisticSnippets(state.range(0))[program.controller->store().snippets().size() / 2]
                .label &&
        typed % 16 != 0) {
        state.SkipWithError("the keys did not reach the snippet");
    }
}
BENCHMARK(BM_FormKey)->Arg(4)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MenuOpen(benchmark::State& state)
{
    Program program(state.range(0));
    MenuContent menu(*program.controller, *program.settingsOpener);
    for (auto _ : state) {
        menu.popup(QPoint(0, 0));
        settle();
        state.PauseTiming();
        menu.hide();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuOpen)->Arg(4)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace wf
