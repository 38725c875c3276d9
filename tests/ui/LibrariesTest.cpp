/*
 * Drives the library features end to end through real widgets: settings name the files, the
 * controller reads them on threads, and the preferences page, editor, picker, menu and notices are
 * checked for what they show. The slots share no state; each builds its own fixture on a temporary
 * set of files with a simulated main queue. Saving settings only starts the reading, so
 * librariesRead() has to come between a save and a look at a library's contents. Delayed work runs
 * only when a test advances the queue.
 */
#include "FixtureApp.h"
#include "ShownEditor.h"
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/DesktopNotifier.h"
#include "ui/EditorView.h"
#include "ui/LibrariesPage.h"
#include "ui/MenuContent.h"
#include "ui/PreferencesDialog.h"
#include "ui/SnippetDetail.h"
#include "ui/SnippetListModel.h"
#include "ui/SnippetPicker.h"
#include "ui/SnippetPickerModel.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>

using wf::UiFixture;

namespace {

// A bound on a read of a small file on its own thread, however loaded the machine.
constexpr qint64 kReadBoundMilliseconds = 30000;

// Library files are read on threads of their own: waits until each list is in and indexed.
bool librariesRead(UiFixture& fixture)
{
    // Held by reference, so the list is looked at afresh on each pass. With no libraries in it,
    // allIn() is true at once, and the wait after the last library is removed ends immediately.
    const auto& all = fixture.controller->libraries().all();
    const auto allIn = [&all] {
        return std::all_of(all.begin(), all.end(),
                           [](const auto& one) { return one->store().isLoaded() && one->indexWhole(); });
    };
    // Two clocks are at work: this one measures real time for the reading threads, while indexing
    // goes by the simulated queue, which moves only through advance() below. Without that call the
    // wait would run to its bound with the index unfinished.
    QElapsedTimer waited;
    waited.start();
    while (!allIn() && waited.elapsed() < kReadBoundMilliseconds) {
        QThread::msleep(1);
        fixture.platform.mainQueue.advance(wf::SnippetLibraries::kIndexStepDelaySeconds);
    }
    // Asked again rather than returning true, so that running into the bound is reported to the
    // caller as a failure.
    return allIn();
}

// The user's own file and a team's file in a shared folder beside it.
struct WithLibrary : UiFixture {
    // Both files hold a .sig, which gives the tests a clash across libraries. Use counts are 2 for
    // the user's snippet and 5 for .faq, with none given for the team's .sig. The base class is
    // built first and starts with the user's file alone; the team's library comes in through a
    // settings save, as it would from the preferences.
    explicit WithLibrary(bool readOnly)
        : UiFixture(true, std::vector{snippet(".sig", "Kind regards, me", "Signature", true, 2)})
    {
        // The file has to be in place before the settings name it, and its folder before the file.
        // The name of the folder, team, is what the library is called in the lists, not the file's
        // own name.
        teamFile = folder() / "shared" / "team" / "snippets.json";
        std::filesystem::create_directories(teamFile.parent_path());
        writeFile(teamFile, wf::SnippetCodec::encodeList(
                                {snippet(".sig", "Regards, the team", "Team signature"),
                                 snippet(".faq", "See our answers", "Team answers", true, 5)}));
        wf::Settings settings = controller->settings().settings();
        settings.setLibraries({{teamFile.string(), readOnly}});
        // save() gives something that tests true when it fails. A QVERIFY here would only leave
        // the constructor and let the test go on with half a fixture, so failure ends the program.
        if (controller->settings().save(settings) || !librariesRead(*this)) {
            qFatal("the library did not open");
        }
    }

    // Index 0 is the one library the constructor put in the settings; the user's own file is not
    // in this list but behind store(). at() throws if the library is gone, instead of giving a
    // stray reference.
    wf::SnippetStore& team() { return controller->libraries().all().at(0)->store(); }

    std::filesystem::path teamFile;
};

// Every row the list shows: abbreviation and caption.
QStringList shownRows(const wf::ShownEditor& editor)
{
    // Read through the model, so rows scrolled out of sight count too and the order is the one on
    // screen. The library's name before the middle dot is part of the caption the model supplies.
    QStringList lines;
    const auto* model = editor.child<QListView>("snippetList")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        lines << index.data().toString() + QStringLiteral(" | ") + index.data(Qt::UserRole).toString();
    }
    return lines;
}

// Picks by the start of the entry's text, so an entry may carry more after the name. A failed
// check returns from this helper only: the calling test goes on with the old choice, and its next
// comparison is likely to fail as well.
void chooseLibrary(const wf::ShownEditor& editor, const QString& name)
{
    auto* filter = editor.child<QComboBox>("libraryFilter");
    const int at = filter->findText(name, Qt::MatchStartsWith);
    QVERIFY2(at >= 0, qPrintable(name));
    filter->setCurrentIndex(at);
}

} // namespace

// QtTest runs the private slots in the order declared. None relies on an earlier one, so they can
// be run singly or reordered.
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
    void aLibraryThatCannotBeReadIsToldWithWhatToDo();
    void aLibraryFileKeptAsideByAChangeMadeHereIsTold();
};

// Walks one dialog through three rounds of present, edit and accept. addFile() returns something
// that tests true when it refuses a file, so QVERIFY(page->addFile(...)) expects a refusal and
// QVERIFY(!page->addFile(...)) expects the file to be taken.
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
    // isVisibleTo() asks whether the label would show if the page did. isVisible() would also
    // depend on the page being the one in front in the dialog.
    QVERIFY(problem->isVisibleTo(page));
    QVERIFY(page->addFile(QString::fromStdString((fixture.folder() / "missing.json").string()), false));
    const auto notes = fixture.folder() / "notes.json";
    // Well-formed JSON, but an object where a list of snippets is needed: being parseable is not
    // enough to be a library.
    UiFixture::writeFile(notes, "{\"not\": \"a list\"}");
    QVERIFY(page->addFile(QString::fromStdString(notes.string()), false));
    QVERIFY(!page->addFile(QString::fromStdString(teamFile.string()), false));
    QVERIFY(!problem->isVisibleTo(page));
    // The same file is refused a second time even with the other read-only choice: the path alone
    // decides what a duplicate is, and the table stays at one row.
    QVERIFY(page->addFile(QString::fromStdString(teamFile.string()), true));
    QCOMPARE(page->table()->rowCount(), 1);

    // Read only, ticked in the table.
    page->table()->item(0, wf::LibrariesPage::kReadOnlyColumn)->setCheckState(Qt::Checked);
    // Accepting puts the page's table into the settings, and the controller then opens the
    // libraries they name. The checks after the wait follow the choice through all three stages:
    // the stored settings, the opened library and its one snippet.
    dialog.accept();
    QVERIFY(librariesRead(fixture));
    const auto libraries = fixture.controller->settings().settings().libraries();
    QCOMPARE(libraries.size(), std::size_t{1});
    QCOMPARE(libraries[0].path, teamFile.string());
    QVERIFY(libraries[0].readOnly);
    QCOMPARE(fixture.controller->libraries().all().size(), std::size_t{1});
    QVERIFY(fixture.controller->libraries().all()[0]->readOnly());
    QCOMPARE(fixture.controller->libraries().all()[0]->store().snippets().size(), std::size_t{1});

    // A second one, moved up: the order of precedence is the list's.
    const auto otherFile = fixture.folder() / "other.json";
    UiFixture::writeFile(otherFile, wf::SnippetCodec::encodeList({UiFixture::snippet(".o", "other")}));
    dialog.present();
    QVERIFY(!page->addFile(QString::fromStdString(otherFile.string()), false));
    // The row just added is the last and the current one, so it cannot go further down. One step
    // up turns team, other into other, team, which is the order expected of the controller below.
    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("moveLibraryDown"))->isEnabled());
    page->findChild<QPushButton*>(QStringLiteral("moveLibraryUp"))->click();
    dialog.accept();
    QVERIFY(librariesRead(fixture));
    QCOMPARE(fixture.controller->libraries().all().size(), std::size_t{2});
    QCOMPARE(fixture.controller->libraries().all()[0]->choice().path, otherFile.string());
    QCOMPARE(fixture.controller->libraries().all()[1]->choice().path, teamFile.string());

    // Removed: the libraries go, their files stay.
    dialog.present();
    QCOMPARE(page->table()->rowCount(), 2);
    // Taken from the bottom up, so that removing row 1 leaves row 0 where it was. The button acts
    // on the current row, hence the setCurrentCell() before each click.
    for (int row : {1, 0}) {
        page->table()->setCurrentCell(row, 0);
        page->findChild<QPushButton*>(QStringLiteral("removeLibrary"))->click();
    }
    QCOMPARE(page->table()->rowCount(), 0);
    dialog.accept();
    QVERIFY(librariesRead(fixture));
    QVERIFY(fixture.controller->settings().settings().libraries().empty());
    QVERIFY(fixture.controller->libraries().all().empty());
    QVERIFY(std::filesystem::exists(teamFile));
    QVERIFY(std::filesystem::exists(otherFile));
}

// The library is read only here, which leaves listing, filtering and searching as they are and
// shuts only the detail pane. With no filter the user's snippet comes first and the team's two
// follow in file order.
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
    // The search has to go before the user's own library is chosen: nothing in the .sig snippet
    // matches "answers", so its row could be hidden by the search instead of the filter.
    editor.child<QLineEdit>("search")->clear();
    chooseLibrary(editor, QStringLiteral("Your Snippets"));
    QCOMPARE(shownRows(editor), QStringList{QStringLiteral(".sig | Signature")});

    // A snippet of a read-only library is shown, not edited.
    chooseLibrary(editor, QStringLiteral("All Libraries"));
    editor.child<QListView>("snippetList")
        ->setCurrentIndex(editor.child<QListView>("snippetList")->model()->index(2, 0));
    // Row 2 is .faq, after the user's one snippet and the team's first. The selection carries its
    // store as well as the snippet, which is how the editor knows that this one may not be edited.
    QCOMPARE(editor.view.selectionStore(), &fixture.team());
    QVERIFY(!editor.child<wf::SnippetDetail>("snippetDetail")->isEnabled());

    // An outside edit of the library shows in its rows.
    auto edited = fixture.team().snippets().toVector();
    edited[1].label = "Answers, revised";
    fixture.team().adoptFromFile(edited);
    QCOMPARE(shownRows(editor).at(2), QStringLiteral(".faq | team \u00B7 Answers, revised"));
}

// The first new snippet is made with no library chosen and goes to the user's own file, making 2
// there. The second is made with the team shown: a writable team grows from 2 to 3, while a
// read-only one stays at 2 and the user's file takes it, reaching 3.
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

// Copying and moving differ in what they do to the use count. The copy of .faq starts at 0
// although the original stands at 5; the moved .sig takes its 2 along. Either way the snippet
// lands at the end of the target store.
void LibrariesTest::snippetsMoveAndCopyBetweenLibraries()
{
    WithLibrary fixture(false);
    wf::ShownEditor editor(fixture);
    const wf::Uuid faq = fixture.team().snippets()[1].id;
    // A selection names the store along with the id, and copySelectedTo() and moveSelectedTo() act
    // on whatever is selected, so select() has to come first.
    editor.view.select(faq, fixture.team());
    editor.view.copySelectedTo(fixture.store());
    QCOMPARE(fixture.store().snippets().size(), std::size_t{2});
    const wf::Snippet& copy = fixture.store().snippets()[1];
    QCOMPARE(copy.content, std::string("See our answers"));
    QVERIFY(copy.id != faq);
    QCOMPARE(copy.useCount, std::int64_t{0});
    QCOMPARE(fixture.team().snippets().size(), std::size_t{2});
    // After the copy the selection is on the new snippet's side, so the user's next edit goes to
    // the copy and not to the team's original.
    QCOMPARE(editor.view.selectionStore(), &fixture.store());

    const wf::Uuid own = fixture.store().snippets()[0].id;
    editor.view.select(own, fixture.store());
    editor.view.moveSelectedTo(fixture.team());
    // One in, one out: the user's store held .sig and the copy of .faq, and keeps only the copy.
    // The team's store goes from 2 to 3.
    QCOMPARE(fixture.store().snippets().size(), std::size_t{1});
    QCOMPARE(fixture.team().snippets().size(), std::size_t{3});
    QCOMPARE(fixture.team().snippets()[2].content, std::string("Kind regards, me"));
    QCOMPARE(fixture.team().snippets()[2].useCount, std::int64_t{2});
    // Saves are otherwise put off by a delay on the simulated queue, which is not advanced here.
    // The file is read back right below, so it must be written now.
    fixture.team().saveNow();
    fixture.store().saveNow();
    auto decoded = wf::SnippetCodec::decodeList(UiFixture::readFile(fixture.teamFile));
    // decodeList() gives either the snippets or an error; std::get would throw on the latter, so
    // the kind is checked first.
    QVERIFY(std::holds_alternative<std::vector<wf::Snippet>>(decoded));
    QCOMPARE(std::get<std::vector<wf::Snippet>>(decoded).size(), std::size_t{3});
}

// Both files define .sig, and the user's own comes before a library's. The note is therefore
// checked from both ends: selected in the user's file, "this one" fires first; selected in the
// team's, "that one", the other, does.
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

// The word is looked for in the text of the snippets whatever its case: "Kind regards, me" and
// "Regards, the team" match and .faq does not, which leaves 2 rows. The user's row comes first and
// has an empty library column.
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
    // The current row is set in the list but Return goes to the search field, where the keyboard
    // focus is while typing; the field has to pass the key on as a choice of that row.
    picker.list()->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(),
             QString::fromStdString(fixture.team().snippets()[0].id.toString()));
}

// The totals run over the user's file and the library together: 1 + 2 snippets, and 2 + 0 + 5 = 7
// expansions.
void LibrariesTest::menuCountsEveryLibrary()
{
    WithLibrary fixture(true);
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    QStringList lines = UiFixture::describe(menu);
    QVERIFY2(lines.contains(QStringLiteral("(3 snippets \u00B7 7 expansions)")),
             qPrintable(lines.join('\n')));
    const wf::Uuid faq = fixture.team().snippets()[1].id;
    // Given only an id, the controller has to find the store that holds it. The use is counted
    // though the library is read only, taking the total to 8.
    fixture.controller->recordUse(faq);
    emit menu.aboutToShow();
    lines = UiFixture::describe(menu);
    QVERIFY2(lines.contains(QStringLiteral("(3 snippets \u00B7 8 expansions)")),
             qPrintable(lines.join('\n')));
}

// Three ways for a library to be unreadable, each with its own cause in the notice but the same
// treatment: the settings are still saved, the user is told once, and the library recovers when
// the file does.
void LibrariesTest::aLibraryThatCannotBeReadIsToldWithWhatToDo()
{
    struct Case {
        const char* name;
        // Puts the unreadable file in place.
        std::function<void(const std::filesystem::path&)> spoil;
        // What the notice says of the cause.
        const char* cause;
    };
    const Case cases[] = {
        {"missing", [](const std::filesystem::path&) {}, "is not there"},
        {"undecodable",
         [](const std::filesystem::path& file) { UiFixture::writeFile(file, "[{\"abbreviation\": "); },
         "cannot be read: "},
        {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directories(file); },
         "it is not a regular file"},
    };
    for (const Case& c : cases) {
        UiFixture fixture;
        wf::FixtureApp app(fixture);
        QStringList sent;
        // Connected before the settings are saved, since the notice goes out while the libraries
        // are being opened. Other topics are passed over so that only notices about snippet files
        // are counted.
        QObject::connect(app.app.notifier(), &wf::DesktopNotifier::sent,
                         [&sent](const QString& topic, const QString&, const QString& body) {
                             if (topic == QStringLiteral("snippets-file")) {
                                 sent << body;
                             }
                         });
        const auto file = fixture.folder() / "shared" / "team.json";
        std::filesystem::create_directories(file.parent_path());
        c.spoil(file);
        wf::Settings settings = fixture.controller->settings().settings();
        settings.setLibraries({{file.string(), false}});
        // Saving succeeds with a bad file, unlike addFile() on the page, which refuses one: a
        // library may be out of reach for a while and must not be lost from the settings.
        QVERIFY(!fixture.controller->settings().save(settings));
        // True here as well: a store counts as loaded once the attempt to read it is over, whether
        // or not it gave any snippets.
        QVERIFY(librariesRead(fixture));

        // Told once, in a notice and the editor's banner: which library, why, and what to do.
        QVERIFY2(sent.size() == 1, c.name);
        const QString notice = sent.first();
        QVERIFY2(notice.contains(QString::fromStdString(file.string())), qPrintable(notice));
        QVERIFY2(notice.contains(QLatin1String(c.cause)), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("Preferences \u2192 Libraries")), qPrintable(notice));
        // The editor is opened after the notice was sent, so the banner has to come from the
        // remembered state of the library and not from the passing signal.
        app.app.openEditor();
        QVERIFY(app.app.editor() != nullptr);
        auto* banner = app.app.editor()->findChild<QLabel*>(QStringLiteral("fileNoticeText"));
        QVERIFY(banner != nullptr);
        QCOMPARE(banner->text(), notice);

        // The Preferences page shows it beside the library.
        wf::PreferencesDialog dialog(fixture.controller->settings(), nullptr);
        // With the libraries handed over, the page can show the state of each beside its row and
        // follow it while the dialog stays open.
        wf::LibrariesPage::addTo(dialog, fixture.snippetsFile(), &fixture.controller->libraries());
        dialog.present();
        auto* page = dialog.findChild<wf::LibrariesPage*>(QStringLiteral("librariesPage"));
        auto* unreadable = page->findChild<QLabel*>(QStringLiteral("librariesUnreadable"));
        QCOMPARE(page->table()->item(0, wf::LibrariesPage::kStateColumn)->text(),
                 QStringLiteral("Cannot be read"));
        QVERIFY(unreadable->isVisibleTo(page));
        QCOMPARE(unreadable->text(), notice);

        // Mended: it is taken in, and the page says so.
        std::filesystem::remove_all(file);
        // The path was cleared first because in the folder case a file could not be written there;
        // clearing does nothing where the file was missing.
        UiFixture::writeFile(file, wf::SnippetCodec::encodeList({UiFixture::snippet(".t", "team")}));
        // The simulated watcher reports only what it is told, so writing the file is not noticed
        // by itself. The queue is then moved on a second to run the reload that the report sets
        // off.
        fixture.platform.fileWatcher.changed(file);
        fixture.platform.mainQueue.advance(1.0);
        QCOMPARE(fixture.controller->libraries().all().at(0)->store().snippets().size(), std::size_t{1});
        QCOMPARE(page->table()->item(0, wf::LibrariesPage::kStateColumn)->text(),
                 QStringLiteral("1 snippet"));
        QVERIFY(!unreadable->isVisibleTo(page));
        // Still the one notice from the start: recovery shows on the page without another message.
        QCOMPARE(sent.size(), 1);
    }
}

// Follows an undecodable file through a local change: a first notice when it cannot be read, then
// a second when saving replaces it. The old content must survive byte for byte under another name,
// as it may be all that is left of the team's snippets.
void LibrariesTest::aLibraryFileKeptAsideByAChangeMadeHereIsTold()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    QStringList sent;
    QObject::connect(app.app.notifier(), &wf::DesktopNotifier::sent,
                     [&sent](const QString& topic, const QString&, const QString& body) {
                         if (topic == QStringLiteral("snippets-file")) {
                             sent << body;
                         }
                     });
    const auto file = fixture.folder() / "team.json";
    const std::string broken = "[{\"abbreviation\": ";
    UiFixture::writeFile(file, broken);
    wf::Settings settings = fixture.controller->settings().settings();
    settings.setLibraries({{file.string(), false}});
    QVERIFY(!fixture.controller->settings().save(settings));
    QVERIFY(librariesRead(fixture));
    QCOMPARE(sent.size(), 1);

    // A snippet added to it here replaces the file; the user learns where the old one went.
    wf::SnippetStore& team = fixture.controller->libraries().all().at(0)->store();
    team.addNew();
    // Moving the queue by exactly the save delay makes the pending save due. The write itself
    // happens off this thread, so waitForWrites() must follow before the path or the files are
    // looked at.
    fixture.platform.mainQueue.advance(wf::SnippetStore::kSaveDelaySeconds);
    team.waitForWrites();
    QVERIFY(team.movedAsidePath().has_value());
    QCOMPARE(UiFixture::readFile(*team.movedAsidePath()), broken);
    QCOMPARE(sent.size(), 2);
    const QString keptName = QString::fromStdString(team.movedAsidePath()->filename().string());
    QVERIFY2(sent.last().contains(keptName), qPrintable(sent.last()));
    // The file on disk is now one this program wrote, so the library no longer counts as
    // unreadable.
    QVERIFY(!fixture.controller->libraries().all().at(0)->unreadable());
}

// Makes the main function with a QApplication, which widgets cannot do without.
QTEST_MAIN(LibrariesTest)
#include "LibrariesTest.moc"
