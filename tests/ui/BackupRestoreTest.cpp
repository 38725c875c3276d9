/*
 * Puts backup files into the fixture's folder, works the restore dialog through its widgets, and
 * checks the listed rows and the store. Backups are written before open(), so the dialog finds
 * them when it lists the folder. open() triggers the editor's action and finds the dialog, rows()
 * reads its list, and restoreRow() chooses, clicks and answers the question. The row numbers are
 * positions in the shown list, newest first.
 */
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/BackupRestoreDialog.h"
#include "ui/EditorView.h"

#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using wf::UiFixture;

namespace {

std::filesystem::path backupFolder(const UiFixture& fixture)
{
    return fixture.folder() / "Wrenfold" / "backups";
}

// create_directories() accepts a folder that already exists, so this can be called once per
// backup. The name matters as much as the content, because the dates in the list come from it.
void writeBackup(const UiFixture& fixture, const std::string& name, const std::vector<wf::Snippet>& snippets)
{
    std::filesystem::create_directories(backupFolder(fixture));
    UiFixture::writeFile(backupFolder(fixture) / name, wf::SnippetCodec::encodeList(snippets));
}

} // namespace

class BackupRestoreTest : public QObject {
    Q_OBJECT
private slots:
    void listsNewestFirstWithDatesAndCounts();
    void restoreReplacesTheListAfterConfirmingAndCanBeTakenBack_data();
    void restoreReplacesTheListAfterConfirmingAndCanBeTakenBack();
    void cancellingTheConfirmationChangesNothing();

private:
    // Returns null when no dialog appeared. The dialog belongs to the editor, so it must not be
    // used after the editor is gone.
    static wf::BackupRestoreDialog* open(wf::EditorView& editor)
    {
        // A dialog closed before is gone first, so the one found is the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        editor.findChild<QAction*>(QStringLiteral("restoreFromBackup"))->trigger();
        return editor.findChild<wf::BackupRestoreDialog*>(QStringLiteral("restoreDialog"));
    }

    static QStringList rows(const wf::BackupRestoreDialog& dialog)
    {
        QStringList texts;
        const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("backupList"));
        for (int row = 0; row < list->count(); ++row) {
            texts << list->item(row)->text();
        }
        return texts;
    }

    // Chooses a row, presses Restore… and answers the question.
    static void restoreRow(wf::BackupRestoreDialog& dialog, int row, bool replace)
    {
        dialog.findChild<QListWidget*>(QStringLiteral("backupList"))->setCurrentRow(row);
        auto* restore = dialog.findChild<QPushButton*>(QStringLiteral("restoreBackup"));
        // A failed check leaves only this helper. The test is marked as failed, but the caller
        // still runs its next line.
        QVERIFY(restore->isEnabled());
        QTest::mouseClick(restore, Qt::LeftButton);
        // The question can be found here only because the click returns while it is still open;
        // one shown with exec() would block inside mouseClick().
        auto* question = dialog.findChild<QMessageBox*>(QStringLiteral("confirmRestore"));
        QVERIFY(question != nullptr);
        QVERIFY2(question->text().startsWith(QStringLiteral("Replace your ")), qPrintable(question->text()));
        if (replace) {
            QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("replaceSnippets")),
                              Qt::LeftButton);
        } else {
            question->button(QMessageBox::Cancel)->click();
        }
    }
};

void BackupRestoreTest::listsNewestFirstWithDatesAndCounts()
{
    UiFixture fixture;
    // The files are not written in date order, so the expected rows prove that the dialog sorts
    // them.
    writeBackup(fixture, "snippets-2024-03-01.json", {UiFixture::snippet(".a", "one")});
    writeBackup(fixture, "snippets-2024-03-02.json",
                {UiFixture::snippet(".a", "1"), UiFixture::snippet(".b", "2")});
    // The time in the name, 140501, is shown as 2:05 PM and marks a copy made before a restore. It
    // sorts above the plain copy of the same day, and its empty list is still offered, as 0
    // snippets.
    writeBackup(fixture, "snippets-2024-03-02-140501.json", {});
    UiFixture::writeFile(backupFolder(fixture) / "snippets-2024-02-28.json", "[{]");
    wf::EditorView editor(*fixture.controller, *fixture.settingsOpener);
    auto* dialog = open(editor);
    QVERIFY(dialog != nullptr);
    QCOMPARE(rows(*dialog),
             (QStringList{
                 QStringLiteral("02 Mar 2024, 2:05 PM (before a restore) \u2014 0 snippets"),
                 QStringLiteral("02 Mar 2024 \u2014 2 snippets"),
                 QStringLiteral("01 Mar 2024 \u2014 1 snippet"),
                 QStringLiteral("28 Feb 2024 \u2014 cannot be read: the file is not valid JSON "
                                "(at line 1, byte 3)"),
             }));
    // An unreadable copy cannot be chosen.
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("backupList"));
    QVERIFY(!(list->item(3)->flags() & Qt::ItemIsEnabled));
}

void BackupRestoreTest::restoreReplacesTheListAfterConfirmingAndCanBeTakenBack_data()
{
    QTest::addColumn<int>("backupCount");
    QTest::addColumn<int>("olderCopies");
    QTest::addColumn<int>("listedAfter");
    // With fourteen kept, the March backup and the undo copy remain, which makes 2. With none
    // kept, three older copies and the March one are there before the restore, and only the undo
    // copy is left after it, which makes 1.
    QTest::newRow("fourteen kept") << 14 << 0 << 2;
    // No daily copies kept still keeps the undo.
    QTest::newRow("none kept") << 0 << 3 << 1;
}

void BackupRestoreTest::restoreReplacesTheListAfterConfirmingAndCanBeTakenBack()
{
    QFETCH(int, backupCount);
    QFETCH(int, olderCopies);
    QFETCH(int, listedAfter);
    UiFixture fixture;
    // A changed copy of the settings has to be saved before the restore, because the backup count
    // decides which copies survive it.
    wf::Settings settings = fixture.controller->settings().settings();
    settings.setInteger(wf::Settings::kBackupCount, backupCount);
    QVERIFY(!fixture.controller->settings().save(settings));
    // A separate copy, since the store's own list is replaced by the restore and is compared with
    // this one at the end.
    const std::vector<wf::Snippet> before = fixture.store().snippets().toVector();
    // The fixed "0" before the day gives valid names for days 1 to 9. February dates sort below
    // the March backup, so row 0 is the one to restore.
    for (int day = 1; day <= olderCopies; ++day) {
        writeBackup(fixture, "snippets-2024-02-0" + std::to_string(day) + ".json",
                    {UiFixture::snippet(".older", "an older backup")});
    }
    writeBackup(fixture, "snippets-2024-03-01.json", {UiFixture::snippet(".old", "from the backup")});
    wf::EditorView editor(*fixture.controller, *fixture.settingsOpener);
    auto* dialog = open(editor);
    restoreRow(*dialog, 0, true);
    QCOMPARE(fixture.store().snippets().size(), std::size_t{1});
    QCOMPARE(fixture.store().snippets().front().abbreviation, std::string(".old"));

    // The list it replaced is a backup now; restoring it takes the restore back.
    dialog = open(editor);
    const QStringList listed = rows(*dialog);
    QCOMPARE(listed.size(), listedAfter);
    // Searched by text, as the undo copy's date is not known beforehand. indexOf() matches the
    // pattern against the whole row, so the leading ".*" has to cover the date. The 4 is the size
    // of the fixture's own list.
    const int kept =
        listed.indexOf(QRegularExpression(QStringLiteral(".*\\(before a restore\\) \u2014 4 snippets")));
    QVERIFY2(kept >= 0, qPrintable(listed.join(QLatin1Char('\n'))));
    restoreRow(*dialog, kept, true);
    // Compares the whole list, so order and every compared field must come back, not just the
    // count.
    QCOMPARE(fixture.store().snippets(), before);
}

void BackupRestoreTest::cancellingTheConfirmationChangesNothing()
{
    UiFixture fixture;
    const std::vector<wf::Snippet> before = fixture.store().snippets().toVector();
    writeBackup(fixture, "snippets-2024-03-01.json", {UiFixture::snippet(".old", "from the backup")});
    wf::EditorView editor(*fixture.controller, *fixture.settingsOpener);
    auto* dialog = open(editor);
    restoreRow(*dialog, 0, false);
    QCOMPARE(fixture.store().snippets(), before);
    // A cancelled restore replaces nothing, so no undo copy may join the one backup in the list.
    QCOMPARE(rows(*dialog).size(), 1);
}

QTEST_MAIN(BackupRestoreTest)
#include "BackupRestoreTest.moc"
