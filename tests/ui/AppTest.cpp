/*
 * Runs a whole WrenfoldApp on top of a UiFixture and checks what a user would meet: the editor
 * window, the menu, the tray icon, the saved file and the notices. Each test builds the fixture
 * first and the app second, so the app is destroyed first. Delayed work such as saving runs when a
 * test advances the fixture's main queue, and waitForWrites() must follow before the file is read.
 * The helpers look from outside, at top-level windows, icon pixels and the file on disk, so they
 * do not depend on the app's own account of its state.
 */
#include "FixtureApp.h"
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/DesktopNotifier.h"
#include "ui/EditorView.h"
#include "ui/MenuContent.h"
#include "ui/SingleInstance.h"
#include "ui/SymbolImage.h"
#include "ui/WrenfoldApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QtTest>

using wf::UiFixture;

namespace {

// QIcon has no equality operator, so icons are compared by their pixels, all drawn at the same
// size.
QImage rendered(const QIcon& icon)
{
    return icon.pixmap(QSize(22, 22)).toImage();
}

// A closed editor can live on as a hidden top-level widget, so existence is not enough: only
// visible ones count. After close() the result is 0 although the object is still there.
int editorWindows()
{
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        count += qobject_cast<wf::EditorView*>(top) != nullptr && top->isVisible() ? 1 : 0;
    }
    return count;
}

std::vector<wf::Snippet> savedSnippets(const UiFixture& fixture)
{
    // The decoded result is a variant. get_if gives null when it holds something other than a
    // list, and the caller then gets an empty vector, the same as for a file with no snippets.
    auto decoded = wf::SnippetCodec::decodeList(UiFixture::readFile(fixture.snippetsFile()));
    auto* list = std::get_if<std::vector<wf::Snippet>>(&decoded);
    return list != nullptr ? *list : std::vector<wf::Snippet>{};
}

} // namespace

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void withoutTrayTheEditorOpensWithTheMenu();
    void whileTheListLoadsTheMenuSaysSoAndTheEditorWaits();
    void openingAgainBringsTheSameWindowForward();
    void pauseFlipsTheTrayIcon();
    void quitWritesTheChangeStillWaiting();
    void fileMovedAsideIsToldOnce();
    void anUnreadableOutsideEditIsToldAndThenItsKeepingAside();
    void secondStartBringsTheEditorForward();
};

void AppTest::withoutTrayTheEditorOpensWithTheMenu()
{
    // This premise carries the other tests too: with no tray the app opens its editor at start,
    // which is why they can use editor() without calling openEditor().
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    QVERIFY(app.claimed);
    wf::EditorView* editor = app.app.editor();
    QVERIFY(editor != nullptr);
    // Exposure comes from the window system some time after show(), so the test has to let events
    // run until it arrives.
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Wrenfold Snippets"));
    QCOMPARE(editor->size(), QSize(880, 580));

    // Both menus are described and compared as a whole, so an entry added to one and not to the
    // other fails here.
    const QList<QAction*> menus = editor->menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(UiFixture::describe(*menus.first()->menu()), UiFixture::describe(*app.app.menu()));
    QCOMPARE(UiFixture::describe(*menus.first()->menu()).last(), QStringLiteral("Quit Wrenfold <Ctrl+Q>"));
}

void AppTest::whileTheListLoadsTheMenuSaysSoAndTheEditorWaits()
{
    // The file's text is given here, but the list stays unloaded until listArrives() is called
    // below, which leaves time to look at the loading state.
    UiFixture fixture(true, std::nullopt, std::string("[{\"abbreviation\": \".a\", \"content\": \"alpha\"}]"),
                      true);
    wf::FixtureApp app(fixture);
    wf::MenuContent& menu = *app.app.menu();
    menu.popup(QPoint(0, 0));
    const QStringList loading = UiFixture::describe(menu);
    QVERIFY2(loading.contains(QStringLiteral("(Loading snippets\u2026)")), qPrintable(loading.join('\n')));
    QVERIFY2(!loading.join('\n').contains(QStringLiteral("keystrokes")), qPrintable(loading.join('\n')));
    // Without a tray the editor opens at start, and a second start asks for it too.
    app.app.openEditor();
    // The request must be held, not dropped or served early: no editor exists yet, and both
    // requests together lead to exactly one window once the list is in.
    QCOMPARE(app.app.editor(), nullptr);
    QCOMPARE(editorWindows(), 0);

    // The open menu shows the counts as soon as they are known.
    fixture.listArrives();
    // Described before hide(), while the menu is still open. This proves that the open menu is
    // updated in place, not just rebuilt the next time it pops up.
    const QStringList loaded = UiFixture::describe(menu);
    menu.hide();
    QCOMPARE(editorWindows(), 1);
    QVERIFY2(loaded.contains(QStringLiteral("(1 snippets \u00B7 0 expansions)")),
             qPrintable(loaded.join('\n')));
    QVERIFY2(loaded.contains(QStringLiteral("(\u2248 0 keystrokes saved)")), qPrintable(loaded.join('\n')));
    auto* list = app.app.editor()->findChild<QListView*>();
    QVERIFY(list != nullptr);
    QCOMPARE(list->model()->rowCount(), 1);
}

void AppTest::openingAgainBringsTheSameWindowForward()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    wf::EditorView* editor = app.app.editor();
    // A size unlike the 880 by 580 of a new editor, so the later size check can tell the kept
    // window from a fresh one.
    editor->resize(500, 400);
    editor->close();
    QCOMPARE(editorWindows(), 0);

    // Goes through the menu entry as a user would. If no entry has this text, nothing is triggered
    // and the visibility check below fails.
    for (QAction* action : app.app.menu()->actions()) {
        if (action->text() == QStringLiteral("Open Snippets\u2026")) {
            action->trigger();
        }
    }
    QCOMPARE(app.app.editor(), editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->size(), QSize(500, 400));
    // Opening while the window is already visible must not add a second one.
    app.app.openEditor();
    QCOMPARE(editorWindows(), 1);
}

void AppTest::pauseFlipsTheTrayIcon()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    const QImage active = rendered(wf::SymbolImage::icon(QStringLiteral("bolt.fill")));
    const QImage paused = rendered(wf::SymbolImage::icon(QStringLiteral("bolt.slash")));
    // Without this, two identical pictures would let every check below pass whatever the tray
    // shows.
    QVERIFY(active != paused);
    QCOMPARE(rendered(app.app.tray()->icon()), active);

    // The change is made on the controller, not through the tray or its menu, so the icon has to
    // follow the controller's state.
    fixture.controller->setPaused(true);
    QCOMPARE(rendered(app.app.tray()->icon()), paused);
    fixture.controller->setPaused(false);
    QCOMPARE(rendered(app.app.tray()->icon()), active);
}

void AppTest::quitWritesTheChangeStillWaiting()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    auto* list = app.app.editor()->findChild<QListView*>(QStringLiteral("snippetList"));
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClicks(app.app.editor()->findChild<QLineEdit*>(QStringLiteral("label")), QStringLiteral("!"));
    // The store has the edit at once, while the file still holds the old label because the main
    // queue has not been advanced past the save delay.
    QCOMPARE(fixture.store().snippets().front().label, std::string("SEO services pitch!"));
    QCOMPARE(savedSnippets(fixture).front().label, std::string("SEO services pitch"));

    // The queue is still not advanced, so the new label can reach the file only if quit() writes
    // the waiting change itself.
    app.app.quit();
    QCOMPARE(savedSnippets(fixture).front().label, std::string("SEO services pitch!"));
}

namespace {

// The notices about the snippets file as they went out, and the editor's banner.
class FileNotices {
public:
    // Records notices from this point on, so it has to be built before the action whose notice is
    // expected. The lambda captures this, so the object must stay in place while notices can
    // arrive.
    explicit FileNotices(wf::WrenfoldApp& app) : m_app(app)
    {
        QObject::connect(app.notifier(), &wf::DesktopNotifier::sent,
                         [this](const QString& topic, const QString&, const QString& body) {
                             if (topic == QStringLiteral("snippets-file")) {
                                 sent << body;
                             }
                         });
    }

    QString banner() const
    {
        auto* text =
            m_app.editor() ? m_app.editor()->findChild<QLabel*>(QStringLiteral("fileNoticeText")) : nullptr;
        // isVisibleTo() asks whether the banner would show if the editor did, so the answer does
        // not depend on the editor window being open. With no editor, no label or a hidden banner
        // the result is an empty string.
        return text != nullptr && text->parentWidget()->isVisibleTo(m_app.editor()) ? text->text()
                                                                                    : QString();
    }

    QStringList sent;

private:
    wf::WrenfoldApp& m_app;
};

} // namespace

void AppTest::fileMovedAsideIsToldOnce()
{
    // The entry has an abbreviation but no content. The file must survive the first save under
    // another name instead of being overwritten.
    UiFixture fixture(true, std::nullopt, std::string("[{\"abbreviation\": \".x\"}]"));
    wf::FixtureApp app(fixture);
    FileNotices notices(app.app);
    fixture.store().addNew();
    // The order matters: addNew() leaves a change waiting, the advance lets the save start, and
    // waitForWrites() makes sure it has finished before the path and the notices are checked.
    fixture.platform.mainQueue.advance(wf::SnippetStore::kSaveDelaySeconds);
    fixture.store().waitForWrites();
    QVERIFY(fixture.store().movedAsidePath().has_value());
    QCOMPARE(notices.sent.size(), 1);
    const QString keptName = QString::fromStdString(fixture.store().movedAsidePath()->filename().string());
    QVERIFY2(notices.sent.first().contains(keptName), qPrintable(notices.sent.first()));
    // The kept file must hold the original text exactly, not a decoded and rewritten form of it.
    QCOMPARE(UiFixture::readFile(*fixture.store().movedAsidePath()),
             std::string("[{\"abbreviation\": \".x\"}]"));
    // No window of its own takes the focus: the editor shows it in its banner when opened.
    QVERIFY(UiFixture::findAll<QMessageBox>(QString()).isEmpty());
    app.app.openEditor();
    QCOMPARE(notices.banner(), notices.sent.first());

    // By now the file is one the app wrote, so a second save has nothing to move aside and must
    // add no notice.
    fixture.store().addNew();
    fixture.platform.mainQueue.advance(wf::SnippetStore::kSaveDelaySeconds);
    fixture.store().waitForWrites();
    QCOMPARE(notices.sent.size(), 1);
}

void AppTest::anUnreadableOutsideEditIsToldAndThenItsKeepingAside()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    FileNotices notices(app.app);
    app.app.openEditor();
    const std::string bad = "[{\"abbreviation\": \".x\", \"content\": 5}]";
    UiFixture::writeFile(fixture.snippetsFile(), bad);
    // The test reports the write to the fixture's watcher itself, so it does not wait for real
    // file system events.
    QVERIFY(fixture.platform.fileWatcher.changed(fixture.snippetsFile()));
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(notices.sent.size(), 1);
    // What happened is said once, with what was kept.
    const QString shown = notices.sent.first();
    QCOMPARE(shown.count(QStringLiteral("changed outside Wrenfold")), 1);
    // Elements are counted from 1, so the only entry in the array is element 1.
    QVERIFY2(shown.contains(QStringLiteral("element 1: \"content\" is not a text")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Wrenfold kept the snippets it had")), qPrintable(shown));
    QCOMPARE(notices.banner(), shown);
    QVERIFY(UiFixture::findAll<QMessageBox>(QString()).isEmpty());

    // A change made here keeps the file aside: one notice says so, in place of the older one.
    fixture.store().addNew();
    fixture.platform.mainQueue.advance(wf::SnippetStore::kSaveDelaySeconds);
    fixture.store().waitForWrites();
    // The save alone is not enough here: the check that follows a write needs its own time before
    // the notices are counted.
    fixture.platform.mainQueue.advance(wf::SnippetStore::kWriteCheckSeconds);
    QVERIFY(fixture.store().movedAsidePath().has_value());
    // The total is two: one for the unreadable edit and one for keeping the file aside.
    QCOMPARE(notices.sent.size(), 2);
    const QString keptName = QString::fromStdString(fixture.store().movedAsidePath()->filename().string());
    QVERIFY2(notices.sent.last().contains(keptName), qPrintable(notices.sent.last()));
    QCOMPARE(notices.banner(), notices.sent.last());
    QCOMPARE(UiFixture::readFile(*fixture.store().movedAsidePath()), bad);
}

void AppTest::secondStartBringsTheEditorForward()
{
    UiFixture fixture;
    wf::FixtureApp app(fixture);
    app.app.editor()->close();

    // Uses the running app's runtime path, so both compete for the same claim and the second must
    // lose.
    wf::SingleInstance second(app.runtime.path());
    QVERIFY(!second.claim());
    // The request reaches the first instance through the event loop, so the check is retried while
    // events run; a plain QVERIFY could look too early.
    QTRY_VERIFY(app.app.editor()->isVisible());
}

QTEST_MAIN(AppTest)
#include "AppTest.moc"
