/*
 * Checks that importing a file runs beside the window and leaves the list whole when it is
 * cancelled or refused. A test writes a file into the fixture's folder, chooses it in the import
 * dialog, and follows the progress strip, the worker thread and the message boxes as children of
 * the editor. The large file keeps the worker busy long enough for the window to be watched, or
 * for Cancel to be pressed, while it decodes.
 */
#include "ShownEditor.h"
#include "UiFixture.h"
#include "ui/EditorView.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <set>

using wf::EditorView;
using wf::ShownEditor;
using wf::UiFixture;

namespace {

// Generous, for a loaded machine.
constexpr int kImportWaitMilliseconds = 120000;
// Enough matches that decoding them takes a good while, so the window's loop can be seen turning.
constexpr int kLargeMatchCount = 300000;
// The progress bar's value for finished work, so a share strictly between 0 and this one shows
// work under way.
constexpr int kWholePermille = 1000;

// Numbers every trigger so that no two are alike; entry 7 is ":m7" with "Dear customer, about
// order 7: $|$".
std::string largeEspansoFile()
{
    std::string text = "matches:\n";
    for (int i = 0; i < kLargeMatchCount; ++i) {
        const std::string n = std::to_string(i);
        text += "  - trigger: \":m" + n + "\"\n    replace: \"Dear customer, about order " + n + ": $|$\"\n";
    }
    return text;
}

struct Editor : ShownEditor {
    using ShownEditor::ShownEditor;

    // Chooses the file in the import dialog; the import starts.
    void choose(const std::filesystem::path& path) const
    {
        // Returns with the dialog open, not after it closes, which is why it can be looked up and
        // accepted here.
        child<QAction>("import")->trigger();
        auto* dialog = child<QFileDialog>("importDialog");
        dialog->selectFile(QString::fromStdString(path.string()));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    }

    // True once no import is at work on its thread any more.
    bool workEnded() const
    {
        // The thread and the menu action share the name "import" and are told apart by type.
        // Waiting this way keeps the event loop running, which the removal of the finished thread
        // may depend on.
        return QTest::qWaitFor([this] { return child<QThread>("import") == nullptr; },
                               kImportWaitMilliseconds);
    }
};

// In the order of the store, so comparing two results notices a moved snippet as well as an added
// or lost one.
std::vector<std::string> abbreviations(UiFixture& fixture)
{
    std::vector<std::string> found;
    for (const wf::Snippet& snippet : fixture.store().snippets()) {
        found.push_back(snippet.abbreviation);
    }
    return found;
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT
private slots:
    void aLargeFileDecodesWhileTheWindowKeepsWorking();
    void cancelLeavesTheListAsItWas();
    void aFileOverTheSizeLimitIsRefusedUnread();
};

void ImportTest::aLargeFileDecodesWhileTheWindowKeepsWorking()
{
    UiFixture fixture;
    Editor editor(fixture);
    const auto path = fixture.folder() / "large.yml";
    UiFixture::writeFile(path, largeEspansoFile());
    const std::size_t before = fixture.store().snippets().size();

    int turnsWhileImporting = 0;
    std::set<int> shares;
    QTimer turn;
    // Ticks arrive only while the window's event loop turns; decoding on the window's thread would
    // hold them back.
    turn.setInterval(10);
    editor.choose(path);
    auto* strip = editor.child<QFrame>("importProgress");
    auto* bar = editor.child<QProgressBar>("importProgressBar");
    QVERIFY(strip != nullptr && bar != nullptr);
    QVERIFY(strip->isVisible());
    QVERIFY(!editor.child<QAction>("import")->isEnabled());
    connect(&turn, &QTimer::timeout, this, [&] {
        // A tick after the strip has gone says nothing about the import and is not counted.
        if (strip->isVisible()) {
            ++turnsWhileImporting;
            shares.insert(bar->value());
        }
    });
    turn.start();
    QVERIFY(QTest::qWaitFor([strip] { return !strip->isVisible(); }, kImportWaitMilliseconds));
    turn.stop();

    QVERIFY2(turnsWhileImporting >= 3, qPrintable(QString::number(turnsWhileImporting)));
    QVERIFY2(std::any_of(shares.begin(), shares.end(),
                         [](int share) { return share > 0 && share < kWholePermille; }),
             "no share of the work between none and all was shown");
    // Looked up without further waiting: the summary must be there by the time the strip
    // disappears.
    auto* summary = editor.child<QMessageBox>("importSummary");
    QVERIFY(summary != nullptr);
    QVERIFY2(
        summary->informativeText().startsWith(QStringLiteral("From espanso: %1 added").arg(kLargeMatchCount)),
        qPrintable(summary->informativeText()));
    QCOMPARE(fixture.store().snippets().size(), before + kLargeMatchCount);
    QVERIFY(editor.child<QAction>("import")->isEnabled());
}

void ImportTest::cancelLeavesTheListAsItWas()
{
    UiFixture fixture;
    Editor editor(fixture);
    const auto path = fixture.folder() / "large.yml";
    UiFixture::writeFile(path, largeEspansoFile());
    const auto before = abbreviations(fixture);

    editor.choose(path);
    auto* cancel = editor.child<QPushButton>("cancelImport");
    QVERIFY(cancel != nullptr && cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);

    // Checked before waiting for the thread: cancelling gives the window back at once, even if the
    // worker has yet to stop.
    QVERIFY(!editor.child<QFrame>("importProgress")->isVisible());
    QVERIFY(editor.child<QAction>("import")->isEnabled());
    QVERIFY(editor.workEnded());
    // Delivers whatever the worker may still have posted, so that a late result would show in the
    // comparison below.
    QCoreApplication::processEvents();
    QCOMPARE(abbreviations(fixture), before);
    QVERIFY(editor.child<QMessageBox>("importSummary") == nullptr);
    QVERIFY(editor.child<QMessageBox>("alert") == nullptr);
}

void ImportTest::aFileOverTheSizeLimitIsRefusedUnread()
{
    UiFixture fixture;
    Editor editor(fixture);
    const auto path = fixture.folder() / "huge.json";
    // resize_file needs an existing file. The lone bracket is no complete JSON either, so reading
    // it would lead to a different message than the one about size.
    UiFixture::writeFile(path, "[");
    // Sparse: no disk is spent on it.
    std::filesystem::resize_file(path, wf::SnippetStore::kMaxFileBytes + 1);
    const auto before = abbreviations(fixture);

    editor.choose(path);
    QVERIFY(editor.workEnded());
    auto* alert = editor.child<QMessageBox>("alert");
    QVERIFY(alert != nullptr);
    QVERIFY2(alert->text().contains(QStringLiteral("huge.json")), qPrintable(alert->text()));
    QVERIFY2(alert->informativeText().contains(QStringLiteral("larger than 256 MiB")),
             qPrintable(alert->informativeText()));
    QVERIFY2(alert->informativeText().contains(QStringLiteral("No snippet was changed")),
             qPrintable(alert->informativeText()));
    QCOMPARE(abbreviations(fixture), before);
}

QTEST_MAIN(ImportTest)
#include "ImportTest.moc"
