/*
 * Checks what the user sees when the snippets can't be written: a notice, a banner in the editor,
 * and a question before quitting. The tests make saving fail by putting a plain file where the
 * store's folder was, and mend it by moving the folder back. Ordinary saves are pushed through by
 * advancing the simulated queue and waiting for the writes. The quit tests leave the change
 * pending instead, so that quitting has to deal with it.
 */
#include "FixtureApp.h"
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/EditorView.h"
#include "ui/SaveFailureNotice.h"
#include "ui/SingleInstance.h"
#include "ui/UnsavedQuitDialog.h"
#include "ui/WrenfoldApp.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>

using wf::UiFixture;

namespace {

namespace fs = std::filesystem;

// The store's folder becomes a plain file, which fails every write even for root.
void breakFolder(const UiFixture& fixture)
{
    const fs::path folder = fixture.snippetsFile().parent_path();
    fs::rename(folder, folder.string() + ".kept");
    UiFixture::writeFile(folder, "not a folder");
}

// Undoes breakFolder and relies on it having run: the plain file has to go first, or the rename
// would find it in the way of the folder.
void mendFolder(const UiFixture& fixture)
{
    const fs::path folder = fixture.snippetsFile().parent_path();
    fs::remove(folder);
    fs::rename(folder.string() + ".kept", folder);
}

// Makes one change and sees its save through to success or failure. The advance lets the delayed
// save start, and waitForWrites then waits for it to end; without either step the checks that
// follow could run too early.
void changeAndSave(UiFixture& fixture)
{
    fixture.store().addNew();
    fixture.platform.mainQueue.advance(wf::SnippetStore::kSaveDelaySeconds);
    fixture.store().waitForWrites();
}

// Null if no such dialog was made; a hidden one is still returned, so callers check isVisible
// themselves. The cast rests on the object name, which must belong to an UnsavedQuitDialog.
wf::UnsavedQuitDialog* quitDialog()
{
    const auto found = UiFixture::findAll<QMessageBox>(QStringLiteral("unsavedQuitDialog"));
    return found.isEmpty() ? nullptr : static_cast<wf::UnsavedQuitDialog*>(found.first());
}

} // namespace

class SaveFailureTest : public QObject {
    Q_OBJECT
private slots:
    void aFailureIsNoticedOnceAndShownInTheEditorUntilASaveWorks();
    void quitWithAnUnsavedChangeAsksAndRetryQuitsOnceItIsSaved();
    void exportFromTheQuestionWritesTheSnippetsForTheUserAlone();
};

void SaveFailureTest::aFailureIsNoticedOnceAndShownInTheEditorUntilASaveWorks()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    app.app.openEditor();
    auto* notice = app.app.findChild<wf::SaveFailureNotice*>(QStringLiteral("saveFailureNotice"));
    QVERIFY(notice != nullptr);
    QSignalSpy noticed(notice, &wf::SaveFailureNotice::failed);
    auto* banner = app.app.editor()->findChild<QFrame*>(QStringLiteral("saveErrorBanner"));
    QVERIFY(banner != nullptr);
    QVERIFY(!banner->isVisible());

    breakFolder(fixture);
    changeAndSave(fixture);
    // The second failure in a row adds no second notice, so a user who goes on typing is told
    // once.
    changeAndSave(fixture);
    QCOMPARE(noticed.count(), 1);
    const QString path = QString::fromStdString(fixture.snippetsFile().string());
    // Argument 1 of the signal is the message. "Not a directory" is the system's own reason for
    // the plain file in the path.
    const QString message = noticed.first().at(1).toString();
    QVERIFY2(message.contains(path) && message.contains(QStringLiteral("Not a directory")),
             qPrintable(message));
    QVERIFY(banner->isVisible());
    const QString line = banner->findChild<QLabel*>(QStringLiteral("saveErrorText"))->text();
    QVERIFY2(line.contains(path) && line.contains(QStringLiteral("Not a directory")), qPrintable(line));

    mendFolder(fixture);
    changeAndSave(fixture);
    // One good save hides the banner and also arms the notice again, which is why the next failure
    // brings the count to 2.
    QVERIFY(!banner->isVisible());
    breakFolder(fixture);
    changeAndSave(fixture);
    QCOMPARE(noticed.count(), 2);
}

void SaveFailureTest::quitWithAnUnsavedChangeAsksAndRetryQuitsOnceItIsSaved()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    breakFolder(fixture);
    // The queue is not advanced, so the delayed save has not run when quit is called. The error
    // text in the dialog therefore comes from a write that quitting itself tried.
    fixture.store().addNew();
    app.app.quit();
    wf::UnsavedQuitDialog* dialog = quitDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY2(dialog->informativeText().contains(QStringLiteral("Not a directory")),
             qPrintable(dialog->informativeText()));

    // Still failing: asked again.
    dialog->findChild<QPushButton*>(QStringLiteral("retry"))->click();
    // Polled, as the retry may end after click has returned. The same dialog object has to come
    // back, because the pointer is used again below.
    QTRY_VERIFY(dialog->isVisible());

    mendFolder(fixture);
    dialog->findChild<QPushButton*>(QStringLiteral("retry"))->click();
    QTRY_VERIFY(!fixture.store().hasUnsavedChanges());
    QVERIFY(!dialog->isVisible());
    const auto saved = wf::SnippetCodec::decodeList(UiFixture::readFile(fixture.snippetsFile()));
    // std::get throws if decoding gave an error instead of a list, so a damaged file fails the
    // test as well.
    QCOMPARE(std::get<std::vector<wf::Snippet>>(saved), fixture.store().snippets());
}

void SaveFailureTest::exportFromTheQuestionWritesTheSnippetsForTheUserAlone()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    breakFolder(fixture);
    fixture.store().addNew();
    app.app.quit();
    QVERIFY(quitDialog() != nullptr);
    quitDialog()->findChild<QPushButton*>(QStringLiteral("export"))->click();
    QTRY_COMPARE(UiFixture::findAll<QFileDialog>(QStringLiteral("quitExportDialog")).size(), 1);
    const auto dialogs = UiFixture::findAll<QFileDialog>(QStringLiteral("quitExportDialog"));

    // Beside the broken folder and not inside it, so the export can succeed while the store still
    // can't save.
    const fs::path path = fixture.folder() / "rescued.json";
    UiFixture::writeFile(path, "an older export");
    // The old file starts out readable by everyone (0644). The last check expects 0600, so
    // exporting over an existing file has to narrow its permissions and not inherit them.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    // The target exists already, and the overwrite question would otherwise hold up accept.
    dialogs.first()->setOption(QFileDialog::DontConfirmOverwrite);
    // Typed into the name field, as the user does.
    auto* name = dialogs.first()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name != nullptr);
    name->setText(QString::fromStdString(path.string()));
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's version still runs.
    static_cast<QDialog*>(dialogs.first())->accept();
    const auto rescued = wf::SnippetCodec::decodeList(UiFixture::readFile(path));
    QCOMPARE(std::get<std::vector<wf::Snippet>>(rescued), fixture.store().snippets());
    QCOMPARE(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

QTEST_MAIN(SaveFailureTest)
#include "SaveFailureTest.moc"
