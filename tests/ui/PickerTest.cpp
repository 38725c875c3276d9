/*
 * Tests the snippet picker at three levels: its window alone over a fixture store, the function
 * that places the popup, and the flow that ties the window to the keyboard focus and the
 * insertion. Window tests type into the search field and read the list or the signals back. Flow
 * tests go further: they settle the focus callback by hand and advance the simulated main queue,
 * and only then does the key transcript tell what was inserted. Store order and list order differ
 * on purpose, so an index into the store is not a row in the picker.
 */
#include "UiFixture.h"
#include "ui/PopupPlacement.h"
#include "ui/SnippetPicker.h"
#include "ui/SnippetPickerFlow.h"
#include "ui/SnippetPickerModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using wf::UiFixture;

namespace {

// Stored as .sig, .addr, .off but listed as .addr, .sig, .off, so row 1 of the picker is index 0
// of the store. The last two arguments are the enabled flag and the use count that later checks
// rely on.
std::vector<wf::Snippet> snippets()
{
    return {
        UiFixture::snippet(".sig", "Kind regards,\n{cursor}Anna", "Signature", true, 2),
        UiFixture::snippet(".addr", "12 Main Street", "Home address", true, 7),
        UiFixture::snippet(".off", "switched {date} off", "Unused signature", false, 0),
    };
}

// Where the focus went, and the way back the test lets happen or not.
class RecordingFocus : public wf::WindowFocus {
public:
    void remember() override { moves << QStringLiteral("remember"); }
    // A zero handle is recorded under another name, so a test that expects "take" also proves that
    // the flow passed a real native window.
    void take(std::uint64_t nativeWindow) override { moves << (nativeWindow != 0 ? "take" : "take nothing"); }
    void giveBack(std::function<void(bool)> done) override
    {
        moves << QStringLiteral("give back");
        // The callback is kept, not called, so the test decides when the focus return ends and
        // whether it worked.
        pending = std::move(done);
    }

    QStringList moves;
    // Empty before the first giveBack, and also after a giveBack that came without a callback.
    std::function<void(bool)> pending;
};

// Reads the model the view itself uses, so the strings follow the filter and the order on screen.
// A row becomes one string such as ".addr | Home address | 12 Main Street"; no rows give an empty
// list.
QStringList rows(const wf::SnippetPicker& picker)
{
    QStringList lines;
    const auto* model = picker.list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells << model->index(row, column).data().toString();
        }
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

} // namespace

class PickerTest : public QObject {
    Q_OBJECT
private slots:
    void listsAndFiltersAsYouType();
    void disabledSnippetsAreDimmed();
    void keysMoveChooseAndGiveUp();
    void leavingTheWindowGivesUp();
    void placement_data();
    void placement();
    void flowInsertsOnlyOnceTheFocusIsBack();
    void flowTellsWhenTheFocusDidNotComeBack();
    void flowEscapeGivesTheFocusBackAndInsertsNothing();
    void flowLeavesTheFocusWhereTheUserPutIt();
};

void PickerTest::listsAndFiltersAsYouType()
{
    UiFixture fixture(true, snippets());
    wf::SnippetPicker picker(fixture.store());
    picker.present(std::nullopt);
    // The order agrees with the use counts 7, 2 and 0. Content of several lines is cut at the
    // first break and ends in an ellipsis, and placeholders such as {date} stay as written.
    QCOMPARE(rows(picker), (QStringList{QStringLiteral(".addr | Home address | 12 Main Street"),
                                        QStringLiteral(".sig | Signature | Kind regards,\u2026"),
                                        QStringLiteral(".off | Unused signature | switched {date} off")}));
    // Upper case finds both "Signature" and "Unused signature", so the search ignores case and
    // matches inside the text, not just at its start.
    QTest::keyClicks(picker.searchField(), QStringLiteral("SIGN"));
    QCOMPARE(rows(picker), (QStringList{QStringLiteral(".sig | Signature | Kind regards,\u2026"),
                                        QStringLiteral(".off | Unused signature | switched {date} off")}));
    // The first match is current without an arrow key, ready for Return.
    QCOMPARE(picker.list()->currentIndex().row(), 0);

    // The keys add to what is already there, so the search is now "SIGNzz" and matches nothing.
    QTest::keyClicks(picker.searchField(), QStringLiteral("zz"));
    QVERIFY(rows(picker).isEmpty());
    QVERIFY(picker.findChild<QLabel*>(QStringLiteral("pickerEmpty"))->isVisible());
    QVERIFY(!picker.list()->isVisible());

    // A change under the open window shows at once.
    picker.searchField()->setText(QStringLiteral("street"));
    // Index 1 is .addr. Only its content held "street", so the new address must empty the filtered
    // list without another keystroke.
    wf::Snippet edited = fixture.store().snippets()[1];
    edited.content = "34 Side Road";
    fixture.store().replaceSnippet(edited);
    QVERIFY(rows(picker).isEmpty());

    // Opening again starts with an empty search.
    picker.hide();
    picker.present(std::nullopt);
    QCOMPARE(picker.searchField()->text(), QString());
    QCOMPARE(rows(picker).size(), 3);
}

void PickerTest::disabledSnippetsAreDimmed()
{
    UiFixture fixture(true, snippets());
    wf::SnippetPicker picker(fixture.store());
    picker.present(std::nullopt);
    const QColor dimmed = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    const auto* model = picker.list()->model();
    // Row 2 is .off, the one disabled snippet.
    QCOMPARE(model->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), dimmed);
    // A row without a colour of its own yields an invalid QColor, which counts as not dimmed too.
    QVERIFY(model->index(0, 0).data(Qt::ForegroundRole).value<QColor>() != dimmed);
}

void PickerTest::keysMoveChooseAndGiveUp()
{
    UiFixture fixture(true, snippets());
    wf::SnippetPicker picker(fixture.store());
    QSignalSpy chosen(&picker, &wf::SnippetPicker::chosen);
    QSignalSpy cancelled(&picker, &wf::SnippetPicker::cancelled);
    picker.present(std::nullopt);

    // From row 0 the four keys lead to 1, 2, 2 and 1. If Down wrapped at the end, the path would
    // be 1, 2, 0 and the final row could not be 1.
    QTest::keyClick(picker.searchField(), Qt::Key_Down);
    QTest::keyClick(picker.searchField(), Qt::Key_Down);
    QTest::keyClick(picker.searchField(), Qt::Key_Down);
    QTest::keyClick(picker.searchField(), Qt::Key_Up);
    QCOMPARE(picker.list()->currentIndex().row(), 1);
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    // The signal carries the snippet's id as text. Row 1 is .sig, which is index 0 in the store.
    QCOMPARE(chosen.at(0).at(0).toString(),
             QString::fromStdString(fixture.store().snippets()[0].id.toString()));
    QVERIFY(!picker.isVisible());

    // Enter with nothing listed chooses nothing.
    picker.present(std::nullopt);
    QTest::keyClicks(picker.searchField(), QStringLiteral("nothing like it"));
    QTest::keyClick(picker.searchField(), Qt::Key_Enter);
    // Still the one choice from before; the window also stays open so that the search can be
    // corrected.
    QCOMPARE(chosen.count(), 1);
    QVERIFY(picker.isVisible());

    QTest::keyClick(picker.searchField(), Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!picker.isVisible());
}

void PickerTest::leavingTheWindowGivesUp()
{
    UiFixture fixture(true, snippets());
    wf::SnippetPicker picker(fixture.store());
    QSignalSpy cancelled(&picker, &wf::SnippetPicker::cancelled);
    QSignalSpy abandoned(&picker, &wf::SnippetPicker::abandoned);
    picker.present(std::nullopt);
    // The picker has to be active first, or there would be no activation to lose when the other
    // window comes up.
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    QCOMPARE(abandoned.count(), 0);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The loss of activation arrives through the event loop, so the count is retried. It must
    // raise abandoned and not cancelled: the two part ways in the flow, where only Escape gives
    // the focus back.
    QTRY_COMPARE(abandoned.count(), 1);
    QCOMPARE(cancelled.count(), 0);
    QVERIFY(!picker.isVisible());
}

void PickerTest::placement_data()
{
    QTest::addColumn<std::optional<QRect>>("caret");
    QTest::addColumn<std::optional<QPoint>>("pointer");
    QTest::addColumn<QPoint>("expected");
    const std::optional<QPoint> noPointer;
    const std::optional<QRect> noCaret;
    // A caret wins over a pointer when both are known. The bottom of a QRect is y + height - 1,
    // here 219, which is why 19 is added and not 20.
    QTest::newRow("below the caret") << std::optional(QRect(100, 200, 2, 20)) << std::optional(QPoint(5, 5))
                                     << QPoint(100, 200 + 19 + wf::PopupPlacement::kCaretGapPixels);
    // Below this caret the popup would reach past 719 + 300 = 1019 on a screen 800 high, so it
    // goes above, with the gap between its lower edge and the caret.
    QTest::newRow("above a caret near the bottom")
        << std::optional(QRect(100, 700, 2, 20)) << noPointer
        << QPoint(100, 700 - wf::PopupPlacement::kCaretGapPixels - 300);
    QTest::newRow("at the pointer") << noCaret << std::optional(QPoint(40, 50)) << QPoint(40, 50);
    // Both axes overflow, 1250 + 400 and 790 + 300, so the corner is pulled back to (880, 500).
    QTest::newRow("kept on the screen")
        << noCaret << std::optional(QPoint(1250, 790)) << QPoint(1280 - 400, 800 - 300);
    // Half of the space left over on each axis: (1280 - 400) / 2 = 440 and (800 - 300) / 2 = 250.
    QTest::newRow("centred") << noCaret << noPointer << QPoint(440, 250);
}

void PickerTest::placement()
{
    QFETCH(std::optional<QRect>, caret);
    QFETCH(std::optional<QPoint>, pointer);
    QFETCH(QPoint, expected);
    QCOMPARE(wf::PopupPlacement::placeFor(caret, pointer, QRect(0, 0, 1280, 800), QSize(400, 300)), expected);
}

void PickerTest::flowInsertsOnlyOnceTheFocusIsBack()
{
    UiFixture fixture(true, snippets());
    // Insertion goes through the pasteboard, so it needs content that can be seen to return
    // afterwards.
    fixture.platform.pasteboard.copyText("old");
    RecordingFocus focus;
    wf::SnippetPickerFlow flow(*fixture.controller, &focus);
    flow.open();
    QCOMPARE(focus.moves, (QStringList{QStringLiteral("remember"), QStringLiteral("take")}));
    // Opening while already open must not remember or take the focus a second time.
    flow.open();
    QCOMPARE(focus.moves.size(), 2);

    QTest::keyClicks(flow.picker()->searchField(), QStringLiteral("regards"));
    QTest::keyClick(flow.picker()->searchField(), Qt::Key_Return);
    QCOMPARE(focus.moves.last(), QStringLiteral("give back"));
    // A whole simulated second passes with the focus still out, and no key may be posted in that
    // time.
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string());

    focus.pending(true);
    fixture.platform.mainQueue.advance(1.0);
    // One paste, then four steps left, since "Anna" has four characters after the {cursor} marker.
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string("⌘V ←←←←"));
    QCOMPARE(fixture.platform.field.textWithCaret(), std::string("Kind regards,\n|Anna"));
    // The count rises from 2 to 3 once the insertion has gone through.
    QCOMPARE(fixture.store().snippets()[0].useCount, 3);
    QCOMPARE(fixture.platform.pasteboard.string(wf::kPlainTextType), std::optional<std::string>("old"));
}

void PickerTest::flowTellsWhenTheFocusDidNotComeBack()
{
    UiFixture fixture(true, snippets());
    RecordingFocus focus;
    wf::SnippetPickerFlow flow(*fixture.controller, &focus);
    QSignalSpy failed(&flow, &wf::SnippetPickerFlow::insertionFailed);
    flow.open();
    // No search and no arrow key: Return takes the row that is current on opening.
    QTest::keyClick(flow.picker()->searchField(), Qt::Key_Return);
    // A failed return must post no keys, as they would land in whatever window has the focus, and
    // must tell the user why.
    focus.pending(false);
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string());
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("did not take the keyboard focus back")));
}

void PickerTest::flowEscapeGivesTheFocusBackAndInsertsNothing()
{
    UiFixture fixture(true, snippets());
    RecordingFocus focus;
    wf::SnippetPickerFlow flow(*fixture.controller, &focus);
    flow.open();
    QTest::keyClick(flow.picker()->searchField(), Qt::Key_Escape);
    QCOMPARE(focus.moves.last(), QStringLiteral("give back"));
    // Escape gives the focus back without a callback, because nothing is waiting to be inserted.
    QVERIFY(!focus.pending);
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string());
    // Index 1 is .addr, the first row, whose count must stay at 7 after a cancelled choice.
    QCOMPARE(fixture.store().snippets()[1].useCount, 7);
}

void PickerTest::flowLeavesTheFocusWhereTheUserPutIt()
{
    UiFixture fixture(true, snippets());
    RecordingFocus focus;
    wf::SnippetPickerFlow flow(*fixture.controller, &focus);
    flow.open();
    QVERIFY(QTest::qWaitForWindowActive(flow.picker()));
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!flow.picker()->isVisible());
    // No "give back" follows: it would pull the keyboard away from the window the user has just
    // gone to.
    QCOMPARE(focus.moves, (QStringList{QStringLiteral("remember"), QStringLiteral("take")}));
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string());
}

QTEST_MAIN(PickerTest)
#include "PickerTest.moc"
