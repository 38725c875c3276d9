#include "ShownEditor.h"
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/LibrariesPage.h"
#include "ui/MenuContent.h"
#include "ui/PreferencesDialog.h"
#include "ui/SnippetDetail.h"
#include "ui/SnippetListModel.h"
#include "ui/SnippetPicker.h"
#include "ui/SnippetPickerModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

#include <filesystem>

using wf::UiFixture;

namespace {

// The user's own file and a team's file in a shared folder beside it.
struct WithLibrary : UiFixture {
    explicit WithLibrary(bool readOnly)
        : UiFixture(true, std::vector{snippet(".sig", "Kind regards, me", "Signature", true, 2)})
    {
        teamFile = folder() / "shared" / "team" / "snippets.json";
        std::filesystem::create_directories(teamFile.parent_path());
        writeFile(teamFile, wf::SnippetCodec::encodeList(
                                {snippet(".sig", "Regards, the team", "Team signature"),
                                 snippet(".faq", "See our answers", "Team answers", true, 5)}));
        wf::Settings settings = controller->settings().settings();
        settings.setLibraries({{teamFile.string(), readOnly}});
        if (controller->settings().save(settings)) {
            qFatal("the settings were not saved");
        }
    }

    wf::SnippetStore& team() { return controller->libraries().all().at(0)->store(); }

    std::filesystem::path teamFile;
};

// Every row the list shows: abbreviation and caption.
QStringList shownRows(const wf::ShownEditor& editor)
{
    QStringList lines;
    const auto* model = editor.child<QListView>("snippetList")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        lines << index.data().toString() + QStringLiteral(" | ") + index.data(Qt::UserRole).toString();
    }
    return lines;
}

void chooseLibrary(const wf::ShownEditor& editor, const QString& name)
{
    auto* filter = editor.child<QComboBox>("libraryFilter");
    const int at = filter->findText(name, Qt::MatchStartsWith);
    QVERIFY2(at >= 0, qPrintable(name));
    filter->setCurrentIndex(at);
}

} // namespace

class LibrariesTest : public QObject {
    Q_OBJECT
private slots:
    void preferencesAddAndRemoveLibraries();
    void editorShowsEachSnippetsLibraryAndOneLibraryAlone();
    void newSnippetsGoToTheLibraryShownWhenItMayBeWritten();
    void snippetsMoveAndCopyBetweenLibraries();
    void theConflictNoteNamesClashesInOtherLibraries();
    void pickerSearchesEveryLibraryAndNamesIt();
    void menuCountsEveryLibrary();
};

void LibrariesTest::preferencesAddAndRemoveLibraries()
{
    UiFixture fixture;
    const auto teamFile = fixture.folder() / "team.json";
    UiFixture::writeFile(teamFile, wf::SnippetCodec::encodeList({UiFixture::snippet(".t", "team")}));
    wf::PreferencesDialog dialog(fixture.controller->settings(), nullptr);
    wf::LibrariesPage::addTo(dialog, fixture.snippetsFile());
    dialog.present();
    auto* page = dialog.findChild<wf::LibrariesPage*>(QStringLiteral("librariesPage"));
    QVERIFY(page != nullptr);
    auto* problem = page->findChild<QLabel*>(QStringLiteral("librariesProblem"));

    // Neither the user's own file nor a file that is not there can be a library.
    QVERIFY(page->addFile(QString::fromStdString(fixture.snippetsFile().string()), false));
    QVERIFY(problem->isVisibleTo(page));
    QVERIFY(page->addFile(QString::fromStdString((fixture.folder() / "missing.json").string()), false));
    const auto notes = fixture.folder() / "notes.json";
    UiFixture::writeFile(notes, "{\"not\": \"a list\"}");
    QVERIFY(page->addFile(QString::fromStdString(notes.string()), false));
    QVERIFY(!page->addFile(QString::fromStdString(teamFile.string()), false));
    QVERIFY(!problem->isVisibleTo(page));
    QVERIFY(page->addFile(QString::fromStdString(teamFile.string()), true));
    QCOMPARE(page->table()->rowCount(), 1);

    // Read only, ticked in the table.
    page->table()->item(0, wf::LibrariesPage::kReadOnlyColumn)->setCheckState(Qt::Checked);
    dialog.accept();
    const auto libraries = fixture.controller->settings().settings().libraries();
    QCOMPARE(libraries.size(), std::size_t{1});
    QCOMPARE(libraries[0].path, teamFile.string());
    QVERIFY(libraries[0].readOnly);
    QCOMPARE(fixture.controller->libraries().all().size(), std::size_t{1});
    QVERIFY(fixture.controller->libraries().all()[0]->readOnly());
    QCOMPARE(fixture.controller->libraries().all()[0]->store().snippets().size(), std::size_t{1});

    // Removed: the library goes, its file stays.
    dialog.present();
    QCOMPARE(page->table()->rowCount(), 1);
    page->table()->setCurrentCell(0, 0);
    page->findChild<QPushButton*>(QStringLiteral("removeLibrary"))->click();
    dialog.accept();
    QVERIFY(fixture.controller->settings().settings().libraries().empty());
    QVERIFY(fixture.controller->libraries().all().empty());
    QVERIFY(std::filesystem::exists(teamFile));
}

void LibrariesTest::editorShowsEachSnippetsLibraryAndOneLibraryAlone()
{
    WithLibrary fixture(true);
    wf::ShownEditor editor(fixture);
    QCOMPARE(shownRows(editor), (QStringList{QStringLiteral(".sig | Signature"),
                                             QStringLiteral(".sig | team \u00B7 Team signature"),
                                             QStringLiteral(".faq | team \u00B7 Team answers")}));
    chooseLibrary(editor, QStringLiteral("team"));
    QCOMPARE(shownRows(editor), (QStringList{QStringLiteral(".sig | team \u00B7 Team signature"),
                                             QStringLiteral(".faq | team \u00B7 Team answers")}));
    // A search within the library shown.
    editor.child<QLineEdit>("search")->setText(QStringLiteral("answers"));
    QCOMPARE(shownRows(editor), QStringList{QStringLiteral(".faq | team \u00B7 Team answers")});
    editor.child<QLineEdit>("search")->clear();
    chooseLibrary(editor, QStringLiteral("Your Snippets"));
    QCOMPARE(shownRows(editor), QStringList{QStringLiteral(".sig | Signature")});

    // A snippet of a read-only library is shown, not edited.
    chooseLibrary(editor, QStringLiteral("All Libraries"));
    editor.child<QListView>("snippetList")
        ->setCurrentIndex(editor.child<QListView>("snippetList")->model()->index(2, 0));
    QCOMPARE(editor.view.selectionStore(), &fixture.team());
    QVERIFY(!editor.child<wf::SnippetDetail>("snippetDetail")->isEnabled());

    // An outside edit of the library shows in its rows.
    auto edited = fixture.team().snippets().toVector();
    edited[1].label = "Answers, revised";
    fixture.team().adoptFromFile(edited);
    QCOMPARE(shownRows(editor).at(2), QStringLiteral(".faq | team \u00B7 Answers, revised"));
}

void LibrariesTest::newSnippetsGoToTheLibraryShownWhenItMayBeWritten()
{
    for (const bool readOnly : {false, true}) {
        WithLibrary fixture(readOnly);
        wf::ShownEditor editor(fixture);
        editor.child<QAction>("newSnippet")->trigger();
        QCOMPARE(fixture.store().snippets().size(), std::size_t{2});
        chooseLibrary(editor, QStringLiteral("team"));
        editor.child<QAction>("newSnippet")->trigger();
        QCOMPARE(fixture.team().snippets().size(), std::size_t{readOnly ? 2U : 3U});
        QCOMPARE(fixture.store().snippets().size(), std::size_t{readOnly ? 3U : 2U});
        // The new snippet is in the list shown, ready to be typed.
        QCOMPARE(editor.child<QListView>("snippetList")->currentIndex().data().toString(),
                 readOnly ? QStringLiteral(".new2") : QStringLiteral(".new1"));
    }
}

void LibrariesTest::snippetsMoveAndCopyBetweenLibraries()
{
    WithLibrary fixture(false);
    wf::ShownEditor editor(fixture);
    const wf::Uuid faq = fixture.team().snippets()[1].id;
    editor.view.select(faq, fixture.team());
    editor.view.copySelectedTo(fixture.store());
    QCOMPARE(fixture.store().snippets().size(), std::size_t{2});
    const wf::Snippet& copy = fixture.store().snippets()[1];
    QCOMPARE(copy.content, std::string("See our answers"));
    QVERIFY(copy.id != faq);
    QCOMPARE(copy.useCount, std::int64_t{0});
    QCOMPARE(fixture.team().snippets().size(), std::size_t{2});
    QCOMPARE(editor.view.selectionStore(), &fixture.store());

    const wf::Uuid own = fixture.store().snippets()[0].id;
    editor.view.select(own, fixture.store());
    editor.view.moveSelectedTo(fixture.team());
    QCOMPARE(fixture.store().snippets().size(), std::size_t{1});
    QCOMPARE(fixture.team().snippets().size(), std::size_t{3});
    QCOMPARE(fixture.team().snippets()[2].content, std::string("Kind regards, me"));
    QCOMPARE(fixture.team().snippets()[2].useCount, std::int64_t{2});
    fixture.team().saveNow();
    fixture.store().saveNow();
    auto decoded = wf::SnippetCodec::decodeList(UiFixture::readFile(fixture.teamFile));
    QVERIFY(std::holds_alternative<std::vector<wf::Snippet>>(decoded));
    QCOMPARE(std::get<std::vector<wf::Snippet>>(decoded).size(), std::size_t{3});
}

void LibrariesTest::theConflictNoteNamesClashesInOtherLibraries()
{
    WithLibrary fixture(true);
    wf::ShownEditor editor(fixture);
    editor.view.select(fixture.store().snippets()[0].id, fixture.store());
    QVERIFY(editor.child<QWidget>("conflictRow")->isVisibleTo(&editor.view));
    QVERIFY2(editor.child<QLabel>("conflictText")
                 ->text()
                 .contains(QStringLiteral(".sig (team; this one fires first)")),
             qPrintable(editor.child<QLabel>("conflictText")->text()));
    editor.view.select(fixture.team().snippets()[0].id, fixture.team());
    QVERIFY2(editor.child<QLabel>("conflictText")
                 ->text()
                 .contains(QStringLiteral(".sig (your snippets; that one fires first)")),
             qPrintable(editor.child<QLabel>("conflictText")->text()));
}

void LibrariesTest::pickerSearchesEveryLibraryAndNamesIt()
{
    WithLibrary fixture(true);
    wf::SnippetPicker picker(fixture.store(), &fixture.controller->libraries());
    picker.present(std::nullopt);
    QCOMPARE(picker.list()->model()->columnCount(), int{wf::SnippetPickerModel::kColumnCount});
    QTest::keyClicks(picker.searchField(), QStringLiteral("regards"));
    const auto* model = picker.list()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, wf::SnippetPickerModel::kLibraryColumn).data().toString(), QString());
    QCOMPARE(model->index(1, wf::SnippetPickerModel::kLabelColumn).data().toString(),
             QStringLiteral("Team signature"));
    QCOMPARE(model->index(1, wf::SnippetPickerModel::kLibraryColumn).data().toString(),
             QStringLiteral("team"));
    QSignalSpy chosen(&picker, &wf::SnippetPicker::chosen);
    picker.list()->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(),
             QString::fromStdString(fixture.team().snippets()[0].id.toString()));
}

void LibrariesTest::menuCountsEveryLibrary()
{
    WithLibrary fixture(true);
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    QStringList lines = UiFixture::describe(menu);
    QVERIFY2(lines.contains(QStringLiteral("(3 snippets \u00B7 7 expansions)")),
             qPrintable(lines.join('\n')));
    const wf::Uuid faq = fixture.team().snippets()[1].id;
    fixture.controller->recordUse(faq);
    emit menu.aboutToShow();
    lines = UiFixture::describe(menu);
    QVERIFY2(lines.contains(QStringLiteral("(3 snippets \u00B7 8 expansions)")),
             qPrintable(lines.join('\n')));
}

QTEST_MAIN(LibrariesTest)
#include "LibrariesTest.moc"
