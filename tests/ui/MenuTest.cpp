/*
 * Checks the menu by turning it into lines of text and comparing them, then triggers its entries
 * and looks at the controller, the simulated platform or the emitted signals for the effect. In
 * these lines [ ] and [x] give the check mark, angle brackets the shortcut and --- a separator.
 * Each test, or row of a test, builds its own fixture and menu; state is changed through the
 * controller, store or platform, and the menu is expected to follow.
 */
#include "UiFixture.h"
#include "ui/MenuContent.h"
#include "ui/MenuIcon.h"

#include <QSignalSpy>
#include <QtTest>

using wf::UiFixture;

namespace {

// Compared character for character: the dots are one ellipsis character and the warning sign is
// followed by a variation selector, so the menu's text has to use the same ones.
const QString kAllow = QStringLiteral("\u26A0\uFE0F Allow Accessibility access\u2026");

// Matches the whole title, without the shortcut that describe() adds, among the top-level actions
// only. Gives null when there is none. The action stays the menu's, and the tests that keep the
// pointer rely on the menu updating its actions in place.
QAction* entry(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// A slot ending in _data fills a table, and QtTest runs the slot of the same name once for each of
// its rows.
class MenuTest : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void permissionArrivingAndGoing();
    void statistics_data();
    void statistics();
    void statisticsFollowUses();
    void pauseFlipsIconAndMark();
    void launchAtLoginShowsWhatThePlatformReports_data();
    void launchAtLoginShowsWhatThePlatformReports();
    void actions();
    void exclusionEntryNamesTheLastAppAndToggles();
    void accessEntryNamesAProcessHoldingTheLink_data();
    void accessEntryNamesAProcessHoldingTheLink();
};

void MenuTest::entries_data()
{
    QTest::addColumn<bool>("hasInputAccess");
    QTest::addColumn<QStringList>("expected");
    // The ten lines that show in both cases. The two statistics are at indexes 6 and 7, which
    // other tests count on; the default fixture has four snippets, none of them used.
    const QStringList common{
        QStringLiteral("Open Snippets\u2026 <Ctrl+,>"),
        QStringLiteral("Insert Snippet\u2026"),
        QStringLiteral("[ ] Pause expansion"),
        QStringLiteral("[ ] Launch at login"),
        QStringLiteral("Preferences\u2026"),
        QStringLiteral("---"),
        QStringLiteral("(4 snippets \u00B7 0 expansions)"),
        QStringLiteral("(\u2248 0 keystrokes saved)"),
        QStringLiteral("---"),
        QStringLiteral("Quit Wrenfold <Ctrl+Q>"),
    };
    QTest::newRow("access granted") << true << common;
    // Missing access puts two lines in front, the warning and its separator, and leaves the rest
    // as it was.
    QTest::newRow("access missing") << false << (QStringList{kAllow, QStringLiteral("---")} + common);
}

void MenuTest::entries()
{
    QFETCH(bool, hasInputAccess);
    QFETCH(QStringList, expected);
    UiFixture fixture(hasInputAccess);
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    QCOMPARE(UiFixture::describe(menu), expected);
}

// Access changes while the menu exists, with no aboutToShow in between, so the menu must react to
// the change itself.
void MenuTest::permissionArrivingAndGoing()
{
    UiFixture fixture(false);
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    QCOMPARE(UiFixture::describe(menu).first(), kAllow);

    fixture.setHasInputAccess(true);
    QCOMPARE(UiFixture::describe(menu).first(), QStringLiteral("Open Snippets\u2026 <Ctrl+,>"));
    // Ten lines again: the separator has gone along with the warning, not just the warning.
    QCOMPARE(UiFixture::describe(menu).size(), 10);

    fixture.setHasInputAccess(false);
    QCOMPARE(UiFixture::describe(menu).mid(0, 2), (QStringList{kAllow, QStringLiteral("---")}));
}

// Keystrokes saved are the characters of the content less those of the abbreviation, times the
// uses. For .date that is 6 - 5 = 1, counting the placeholder as written and not what it expands
// to. For .a it is (5 - 2) * 12345 = 37035, and .b adds nothing, being unused. The accented
// content is 5 characters as a reader sees them, so (5 - 2) * 3 = 9.
void MenuTest::statistics_data()
{
    QTest::addColumn<std::vector<wf::Snippet>>("snippets");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("empty store") << std::vector<wf::Snippet>{}
                                 << QStringLiteral("0 snippets \u00B7 0 expansions")
                                 << QStringLiteral("\u2248 0 keystrokes saved");
    QTest::newRow("one snippet fired once")
        << std::vector{UiFixture::snippet(".date", "{date}", {}, true, 1)}
        << QStringLiteral("1 snippets \u00B7 1 expansions") << QStringLiteral("\u2248 1 keystrokes saved");
    QTest::newRow("disabled counted, no grouping")
        << std::vector{UiFixture::snippet(".a", "hello", {}, false, 12345), UiFixture::snippet(".b", "x")}
        << QStringLiteral("2 snippets \u00B7 12345 expansions")
        << QStringLiteral("\u2248 37035 keystrokes saved");
    // Two user-perceived characters saved per use, however many bytes they take.
    QTest::newRow("characters, not bytes")
        << std::vector{UiFixture::snippet(".e", "e\u0301\U0001F44D\U0001F3FD\u00E9\u00E9\u00E9", {}, true, 3)}
        << QStringLiteral("1 snippets \u00B7 3 expansions") << QStringLiteral("\u2248 9 keystrokes saved");
    // (6 - 2) * -2 = -8: a negative count, as a file might hold, is carried through and not cut
    // off at zero.
    QTest::newRow("negative count keeps its sign")
        << std::vector{UiFixture::snippet(".t", "thanks", {}, true, -2)}
        << QStringLiteral("1 snippets \u00B7 -2 expansions") << QStringLiteral("\u2248 -8 keystrokes saved");
}

void MenuTest::statistics()
{
    QFETCH(std::vector<wf::Snippet>, snippets);
    QFETCH(QString, first);
    QFETCH(QString, second);
    UiFixture fixture(true, snippets);
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    const QStringList lines = UiFixture::describe(menu);
    // These positions hold because the fixture has access; without it the two lines at the front
    // would push the statistics to 8 and 9.
    QCOMPARE(lines.at(6), QStringLiteral("(%1)").arg(first));
    QCOMPARE(lines.at(7), QStringLiteral("(%1)").arg(second));
}

void MenuTest::statisticsFollowUses()
{
    UiFixture fixture(true, std::vector{UiFixture::snippet(".date", "{date}")});
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    // Copied out of the store, because addNew() below changes the list it comes from.
    const wf::Uuid id = fixture.store().snippets().front().id;
    // Uses counted while the menu is closed show when it opens...
    fixture.store().recordUse(id);
    fixture.store().addNew();
    // popup() returns at once, where exec() would hold the test until the menu closed. The new
    // snippet has no uses, so it raises the number of snippets to 2 and leaves the one keystroke
    // saved by .date.
    menu.popup(QPoint(0, 0));
    QCOMPARE(UiFixture::describe(menu).mid(6, 2),
             (QStringList{QStringLiteral("(2 snippets \u00B7 1 expansions)"),
                          QStringLiteral("(\u2248 1 keystrokes saved)")}));
    // ...and while it is open, at once.
    fixture.store().recordUse(id);
    QCOMPARE(UiFixture::describe(menu).mid(6, 2),
             (QStringList{QStringLiteral("(2 snippets \u00B7 2 expansions)"),
                          QStringLiteral("(\u2248 2 keystrokes saved)")}));
    menu.hide();
}

// The menu and the icon know nothing of each other: both follow the controller. The icon must
// signal once per change, as its counts of 1 and then 2 show, or the tray would redraw for
// nothing.
void MenuTest::pauseFlipsIconAndMark()
{
    UiFixture fixture;
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    wf::MenuIcon icon(*fixture.controller);
    QSignalSpy iconChanged(&icon, &wf::MenuIcon::changed);
    QAction* pause = entry(menu, QStringLiteral("Pause expansion"));
    QVERIFY(pause != nullptr);
    QCOMPARE(icon.symbolName(), QStringLiteral("bolt.fill"));

    pause->trigger();
    QVERIFY(fixture.controller->paused());
    QVERIFY(pause->isChecked());
    QCOMPARE(icon.symbolName(), QStringLiteral("bolt.slash"));
    QCOMPARE(iconChanged.count(), 1);

    pause->trigger();
    QVERIFY(!fixture.controller->paused());
    QVERIFY(!pause->isChecked());
    QCOMPARE(icon.symbolName(), QStringLiteral("bolt.fill"));
    QCOMPARE(iconChanged.count(), 2);

    // Paused from elsewhere: the mark follows the controller.
    fixture.controller->setPaused(true);
    // Nothing was triggered here, so the action's own toggling cannot have set the mark.
    QVERIFY(pause->isChecked());
}

void MenuTest::launchAtLoginShowsWhatThePlatformReports_data()
{
    QTest::addColumn<std::int64_t>("statusAfterRegister");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("checked");
    // The last column is the mark expected after one click. It is set only if registering succeeds
    // and the platform then reports the item as enabled; in the third row the failure decides,
    // although the status prepared is the enabled one.
    QTest::newRow("registered") << wf::LoginItem::kStatusEnabled << false << true;
    QTest::newRow("reads back off") << wf::LoginItem::kStatusNotRegistered << false << false;
    QTest::newRow("registration fails") << wf::LoginItem::kStatusEnabled << true << false;
}

void MenuTest::launchAtLoginShowsWhatThePlatformReports()
{
    QFETCH(std::int64_t, statusAfterRegister);
    QFETCH(bool, fails);
    QFETCH(bool, checked);
    UiFixture fixture;
    fixture.platform.loginItem.setStatusAfterRegister(statusAfterRegister);
    if (fails) {
        fixture.platform.loginItem.setFailure(std::string("the autostart folder is read-only"));
    }
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    QAction* launch = entry(menu, QStringLiteral("Launch at login"));
    QVERIFY(launch != nullptr);
    // Triggering a checkable action flips its mark by itself. In the two rows that end unchecked
    // the menu therefore has to take the mark back once the platform has answered.
    launch->trigger();
    QCOMPARE(launch->isChecked(), checked);
    QCOMPARE(fixture.controller->launchAtLogin(), checked);
}

// Built without access so that the warning entry is there to be triggered. The other entries only
// emit a request and leave the work to whoever is connected, which is why quitting can be tested
// without ending the program.
void MenuTest::actions()
{
    UiFixture fixture(false);
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    QSignalSpy open(&menu, &wf::MenuContent::openSnippetsRequested);
    QSignalSpy insert(&menu, &wf::MenuContent::insertSnippetRequested);
    QSignalSpy preferences(&menu, &wf::MenuContent::preferencesRequested);
    QSignalSpy quit(&menu, &wf::MenuContent::quitRequested);

    entry(menu, kAllow)->trigger();
    QCOMPARE(fixture.platform.urlOpener.opened(),
             std::vector<std::string>{wf::SimPlatform::kInputAccessHelpAddress});
    entry(menu, QStringLiteral("Open Snippets\u2026"))->trigger();
    QCOMPARE(open.count(), 1);
    entry(menu, QStringLiteral("Insert Snippet\u2026"))->trigger();
    QCOMPARE(insert.count(), 1);
    entry(menu, QStringLiteral("Preferences\u2026"))->trigger();
    QCOMPARE(preferences.count(), 1);
    // Asking for preferences must not ask for the snippets window as well, so the earlier count
    // has to be unchanged.
    QCOMPARE(open.count(), 1);
    QCOMPARE(quit.count(), 0);
    entry(menu, QStringLiteral("Quit Wrenfold"))->trigger();
    QCOMPARE(quit.count(), 1);
}

void MenuTest::exclusionEntryNamesTheLastAppAndToggles()
{
    UiFixture fixture;
    fixture.platform.focusedApp.setCurrent(wf::AppIdentity{"Mousepad", "Mousepad"});
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    // Looks for a part of the line, since the mark before it and the name after it both change. An
    // empty result means that no such entry is shown.
    const auto entry = [&menu] {
        for (const QString& line : UiFixture::describe(menu)) {
            if (line.contains(QStringLiteral("Expand in"))) {
                return line;
            }
        }
        return QString();
    };
    // Stands in for opening the menu, without putting it on the screen: this is when it finds out
    // which application to name.
    emit menu.aboutToShow();
    QCOMPARE(entry(), QStringLiteral("[ ] Don\u2019t Expand in Mousepad"));
    // Found by object name because the title depends on the application. The same action must both
    // exclude the application and let it back in.
    menu.findChild<QAction*>(QStringLiteral("excludeApp"))->trigger();
    QCOMPARE(entry(), QStringLiteral("[x] Don\u2019t Expand in Mousepad"));
    QVERIFY(fixture.controller->exclusions().contains("Mousepad"));
    menu.findChild<QAction*>(QStringLiteral("excludeApp"))->trigger();
    QCOMPARE(entry(), QStringLiteral("[ ] Don\u2019t Expand in Mousepad"));
    QVERIFY(fixture.controller->exclusions().empty());

    // Without an application to name, there is no entry.
    fixture.platform.focusedApp.setCurrent(std::nullopt);
    emit menu.aboutToShow();
    QCOMPARE(entry(), QString());
}

void MenuTest::accessEntryNamesAProcessHoldingTheLink_data()
{
    QTest::addColumn<bool>("hasInputAccess");
    QTest::newRow("access granted") << true;
    QTest::newRow("access missing") << false;
}

// A process holding the link outranks missing access: its entry takes the place of the warning
// instead of joining it.
void MenuTest::accessEntryNamesAProcessHoldingTheLink()
{
    QFETCH(bool, hasInputAccess);
    UiFixture fixture(hasInputAccess);
    wf::MenuContent menu(*fixture.controller, *fixture.settingsOpener);
    const QStringList before = UiFixture::describe(menu);
    const QString held = QStringLiteral("\u26A0\uFE0F Quit squatter (process 42): it holds Wrenfold\u2019s "
                                        "input-method link\u2026");

    menu.setLinkHolder(QStringLiteral("squatter (process 42)"));
    QCOMPARE(UiFixture::describe(menu).first(), held);
    // The first two lines are the new entry and a separator. With access they come on top of the
    // old menu, so what follows is all of it; without access they replace the warning and its
    // separator, so what follows is the old menu from its third line.
    QCOMPARE(UiFixture::describe(menu).mid(2), hasInputAccess ? before : before.mid(2));
    // It explains what to do, and opens no settings: no access granted helps while it is there.
    entry(menu, held)->trigger();
    QVERIFY(fixture.platform.urlOpener.opened().empty());
    // The message box is not handed out, so it is looked for among the application's windows. It
    // is still open after trigger() has returned, so it must be shown without blocking.
    QMessageBox* alert = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("alert") && widget->isVisible()) {
            alert = qobject_cast<QMessageBox*>(widget);
        }
    }
    QVERIFY(alert != nullptr);
    QVERIFY(alert->informativeText().startsWith(QStringLiteral("squatter (process 42) holds the name")));
    QVERIFY(alert->informativeText().contains(QStringLiteral("Quit that program")));
    // Closed so that the next row cannot find this box and take it for its own.
    alert->close();

    // With the holder gone the menu is exactly as before, including the access warning in the row
    // that lacks access.
    menu.setLinkHolder(QString());
    QCOMPARE(UiFixture::describe(menu), before);
}

// The menus and message boxes are widgets and need the QApplication that this main sets up.
QTEST_MAIN(MenuTest)
#include "MenuTest.moc"
