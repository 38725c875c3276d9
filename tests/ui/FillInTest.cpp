#include "UiFixture.h"
#include "engine/FieldMemory.h"
#include "ui/FillInFlow.h"
#include "ui/FillInForm.h"
#include "ui/SnippetDetail.h"
#include "ui/SnippetPickerModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

using wf::UiFixture;

namespace {

// The tests address these by position: 0 has four fields, one of them inside an optional part, and
// 1 has none. Snippets added by a test follow at position 2.
std::vector<wf::Snippet> snippets()
{
    return {
        UiFixture::snippet(
            ".reply", "Hi {input:Name=Sam}, {choice:Size=S|M|L}.{optional:PS} P.S. {text:Notes}{/optional}",
            "Reply"),
        UiFixture::snippet(".plain", "no fields", "Plain"),
    };
}

// Notes the order of the focus calls and holds on to the callback of giveBack instead of calling
// it, so that a test decides when the focus counts as returned.
class RecordingFocus : public wf::WindowFocus {
public:
    void remember() override { moves << QStringLiteral("remember"); }
    void take(std::uint64_t) override { moves << QStringLiteral("take"); }
    void giveBack(std::function<void(bool)> done) override
    {
        moves << QStringLiteral("give back");
        pending = std::move(done);
    }

    QStringList moves;
    std::function<void(bool)> pending;
};

// The program with its fill-in flow wired as the app wires it, ".reply" typed and its form open.
struct TypedReply {
    // The handler has to be set before the typing, and the queue advanced after it, for the form
    // to be open when the constructor returns. The handler captures this, so the object must stay
    // where it was built.
    TypedReply() : flow(*fixture.controller, &focus)
    {
        fixture.controller->setFillInHandler(
            [this](wf::FillInRequest request) { flow.ask(std::move(request)); });
        fixture.platform.keyboard.type(".reply");
        fixture.platform.mainQueue.advance(1.0);
    }

    // Declaration order matters twice: the flow is built from the two members above it and
    // destroyed before them, and the tests unpack the three by position.
    UiFixture fixture{true, snippets()};
    RecordingFocus focus;
    wf::FillInFlow flow;
};

// Builds a request without any typing. The index must be that of an existing snippet; the callers
// here pass 0 for deleting, as no abbreviation stands in the field.
wf::FillInRequest requestFor(UiFixture& fixture, std::size_t index, std::int64_t deleting)
{
    const wf::Snippet& snippet = fixture.store().snippets()[index];
    return wf::FillInRequest{snippet, fixture.controller->fillInOf(snippet), deleting};
}

} // namespace

class FillInTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsInOrderWithTheirDefaultsAndALivePreview();
    void tabMovesEnterInsertsAndCtrlEnterInsertsFromSeveralLines();
    void escapeGivesUp();
    void flowErasesAndInsertsOnlyOnceTheFocusIsBack();
    void flowEscapeChangesNothing();
    void typedAbbreviationReachesTheForm();
    void thePickerMarksSnippetsThatAsk();
    void theSnippetFormNamesWhatCannotBeRead();
    void whatWasFilledInComesBackAsTheNextDefault();
};

void FillInTest::fieldsInOrderWithTheirDefaultsAndALivePreview()
{
    UiFixture fixture(true, snippets());
    wf::FillInForm form;
    form.present(requestFor(fixture, 0, 0), {}, std::nullopt);
    // The field inside the optional part has its own input even while the option is off, right
    // after the option's check box.
    QCOMPARE(form.inputs().size(), std::size_t{4});
    auto* name = qobject_cast<QLineEdit*>(form.inputs()[0]);
    auto* size = qobject_cast<QComboBox*>(form.inputs()[1]);
    auto* ps = qobject_cast<QCheckBox*>(form.inputs()[2]);
    auto* notes = qobject_cast<QPlainTextEdit*>(form.inputs()[3]);
    QVERIFY(name && size && ps && notes);
    QCOMPARE(name->text(), QStringLiteral("Sam"));
    QCOMPARE(size->count(), 3);
    QCOMPARE(size->currentText(), QStringLiteral("S"));
    QVERIFY(!ps->isChecked());
    // With the option off, all between its two marks is left out, the space before "P.S."
    // included, so the text ends at "S.".
    QCOMPARE(form.previewText(), QStringLiteral("Hi Sam, S."));
    // A window system may refuse to activate the window, and then no widget can have the focus;
    // the check is limited to an active form.
    QVERIFY(name->hasFocus() || !form.isActiveWindow());

    name->setText(QStringLiteral("Ann"));
    size->setCurrentIndex(2);
    ps->setChecked(true);
    notes->setPlainText(QStringLiteral("soon"));
    QCOMPARE(form.previewText(), QStringLiteral("Hi Ann, L. P.S. soon"));
}

void FillInTest::tabMovesEnterInsertsAndCtrlEnterInsertsFromSeveralLines()
{
    UiFixture fixture(true, snippets());
    wf::FillInForm form;
    QSignalSpy accepted(&form, &wf::FillInForm::accepted);
    form.present(requestFor(fixture, 0, 0), {}, std::nullopt);
    // hasFocus() is true only in the active window, so the Tab checks below cannot hold before
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The default stays and the key is added at its end, which gives the "Sam!" expected below.
    QTest::keyClicks(form.inputs()[0], QStringLiteral("!"));
    QTest::keyClick(form.inputs()[0], Qt::Key_Tab);
    QVERIFY(form.inputs()[1]->hasFocus());
    QTest::keyClick(form.inputs()[1], Qt::Key_Tab);
    QTest::keyClick(form.inputs()[2], Qt::Key_Space);
    QTest::keyClick(form.inputs()[2], Qt::Key_Tab);
    QVERIFY(form.inputs()[3]->hasFocus());
    // A plain text edit takes Tab as text unless told otherwise, so moving back out of this field
    // is checked separately.
    QTest::keyClick(form.inputs()[3], Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(form.inputs()[2]->hasFocus());
    QTest::keyClick(form.inputs()[2], Qt::Key_Tab);
    // Enter in a field of several lines is a new line; Ctrl+Enter inserts.
    QTest::keyClicks(form.inputs()[3], QStringLiteral("a"));
    QTest::keyClick(form.inputs()[3], Qt::Key_Return);
    QTest::keyClicks(form.inputs()[3], QStringLiteral("b"));
    QCOMPARE(accepted.count(), 0);
    QTest::keyClick(form.inputs()[3], Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(accepted.count(), 1);
    // The first index picks the emission, the second its argument. Texts and options are looked up
    // by the field names written in the snippet.
    const auto values = accepted.at(0).at(0).value<wf::FieldValues>();
    QCOMPARE(values.texts.at("Name"), std::string("Sam!"));
    QCOMPARE(values.texts.at("Notes"), std::string("a\nb"));
    QVERIFY(values.options.at("PS"));
    QVERIFY(!form.isVisible());
}

void FillInTest::escapeGivesUp()
{
    UiFixture fixture(true, snippets());
    wf::FillInForm form;
    QSignalSpy accepted(&form, &wf::FillInForm::accepted);
    QSignalSpy cancelled(&form, &wf::FillInForm::cancelled);
    form.present(requestFor(fixture, 0, 0), {}, std::nullopt);
    // Sent to the combo box, so that Escape is seen to work from an input other than the first.
    QTest::keyClick(form.inputs()[1], Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(!form.isVisible());
}

void FillInTest::flowErasesAndInsertsOnlyOnceTheFocusIsBack()
{
    TypedReply typed;
    auto& [fixture, focus, flow] = typed;
    // Remembering has to come first: once the form has taken the focus, the window typed into is
    // no longer the focused one.
    QCOMPARE(focus.moves, (QStringList{QStringLiteral("remember"), QStringLiteral("take")}));
    qobject_cast<QLineEdit*>(flow.form()->inputs()[0])->setText(QStringLiteral("Bo"));
    QTest::keyClick(flow.form()->inputs()[0], Qt::Key_Return);
    QCOMPARE(focus.moves.last(), QStringLiteral("give back"));
    // The queue is advanced although the focus is not back yet, to show that the flow waits for
    // the callback and not just for time to pass.
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string());

    focus.pending(true);
    fixture.platform.mainQueue.advance(1.0);
    // Six erasing keys for the six characters of ".reply", then one paste. The result takes "Bo"
    // from the form, the default "S" and no optional part.
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string("⌫⌫⌫⌫⌫⌫ ⌘V"));
    QCOMPARE(fixture.platform.field.textWithCaret(), std::string("Hi Bo, S.|"));
    QCOMPARE(fixture.store().snippets()[0].useCount, 1);
}

void FillInTest::flowEscapeChangesNothing()
{
    TypedReply typed;
    auto& [fixture, focus, flow] = typed;
    QVERIFY(flow.form()->isVisible());
    QTest::keyClick(flow.form()->inputs()[0], Qt::Key_Escape);
    QCOMPARE(focus.moves.last(), QStringLiteral("give back"));
    // Giving up passes an empty callback, as nothing remains to be done after the focus returns.
    QVERIFY(!focus.pending);
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(fixture.platform.keyPoster.transcript(), std::string());
    QCOMPARE(fixture.platform.field.textWithCaret(), std::string(".reply|"));
    QCOMPARE(fixture.store().snippets()[0].useCount, 0);
}

void FillInTest::typedAbbreviationReachesTheForm()
{
    UiFixture fixture(true, snippets());
    // The flow also works with no focus object; the insertion then needs no more than the queue
    // being advanced.
    wf::FillInFlow flow(*fixture.controller, nullptr);
    fixture.controller->setFillInHandler(
        [&flow](wf::FillInRequest request) { flow.ask(std::move(request)); });
    fixture.platform.keyboard.type("x .plain");
    fixture.platform.mainQueue.advance(1.0);
    // form() can be used here although no snippet has asked for anything yet.
    QVERIFY(!flow.form()->isVisible());
    fixture.platform.keyboard.type(" .reply");
    fixture.platform.mainQueue.advance(1.0);
    QVERIFY(flow.form()->isVisible());
    // The abbreviation is still in the field while the form is open; it is replaced after Enter.
    QCOMPARE(fixture.platform.field.textWithCaret(), std::string("x no fields .reply|"));
    QTest::keyClick(flow.form()->inputs()[0], Qt::Key_Return);
    fixture.platform.mainQueue.advance(1.0);
    QCOMPARE(fixture.platform.field.textWithCaret(), std::string("x no fields Hi Sam, S.|"));
}

void FillInTest::thePickerMarksSnippetsThatAsk()
{
    UiFixture fixture(true, snippets());
    fixture.store().addNew();
    // The new snippet is copied, changed and handed back whole. It has no field of its own, so its
    // mark can come only from the snippet it includes.
    wf::Snippet includes = fixture.store().snippets()[2];
    includes.abbreviation = ".inc";
    includes.label = "Puts one in";
    includes.content = "{snippet:.reply}";
    fixture.store().replaceSnippet(includes);
    wf::SnippetPickerModel model(fixture.store());
    model.setPositions({0, 1, 2});
    const auto label = [&model](int row) {
        return model.index(row, wf::SnippetPickerModel::kLabelColumn).data().toString();
    };
    QCOMPARE(label(0), QStringLiteral("Reply  \u270E"));
    QCOMPARE(label(1), QStringLiteral("Plain"));
    // Fields of a snippet it puts in are asked for too.
    QCOMPARE(label(2), QStringLiteral("Puts one in  \u270E"));
}

void FillInTest::theSnippetFormNamesWhatCannotBeRead()
{
    UiFixture fixture(true, snippets());
    wf::SnippetDetail detail;
    auto* problems = detail.findChild<QLabel*>(QStringLiteral("templateProblems"));
    QVERIFY(problems);
    wf::Snippet snippet = fixture.store().snippets()[0];
    detail.display(snippet, {});
    // The form is never shown in this test, which makes isVisible() false for every child.
    // isHidden() tells the label's own state.
    QVERIFY(problems->isHidden());

    snippet.content = "Hi {optional:PS} there {snippet:.gone}";
    detail.display(snippet, {});
    QVERIFY(!problems->isHidden());
    QVERIFY2(problems->text().contains(QStringLiteral("{optional:PS}")), qPrintable(problems->text()));
    // Which snippets exist is known once the form can look them up.
    QVERIFY2(!problems->text().contains(QStringLiteral(".gone")), qPrintable(problems->text()));
    // A lookup that finds nothing for any abbreviation. Setting it must renew the list by itself,
    // as display is not called again.
    detail.setSnippetLookup([](std::string_view) { return nullptr; });
    QVERIFY2(problems->text().contains(QStringLiteral("no snippet has the abbreviation .gone")),
             qPrintable(problems->text()));

    // Typing the missing end mends it.
    auto* content = detail.findChild<QPlainTextEdit*>(QStringLiteral("content"));
    // This text also drops the include of ".gone", so neither problem is left.
    content->setPlainText(QStringLiteral("Hi {optional:PS} there{/optional}"));
    QVERIFY(problems->isHidden());
}

void FillInTest::whatWasFilledInComesBackAsTheNextDefault()
{
    UiFixture fixture(true, snippets());
    // Declared before the flow, which is given its address, and so destroyed after it.
    wf::FieldMemory memory(fixture.controller->settings(), fixture.folder() / "state");
    memory.wait();
    wf::FillInFlow flow(*fixture.controller, nullptr, &memory);
    flow.ask(requestFor(fixture, 0, 0));
    qobject_cast<QLineEdit*>(flow.form()->inputs()[0])->setText(QStringLiteral("Ann"));
    qobject_cast<QComboBox*>(flow.form()->inputs()[1])->setCurrentIndex(1);
    qobject_cast<QCheckBox*>(flow.form()->inputs()[2])->setChecked(true);
    QTest::keyClick(flow.form()->inputs()[0], Qt::Key_Return);
    fixture.platform.mainQueue.advance(1.0);

    flow.ask(requestFor(fixture, 0, 0));
    QCOMPARE(qobject_cast<QLineEdit*>(flow.form()->inputs()[0])->text(), QStringLiteral("Ann"));
    QCOMPARE(qobject_cast<QComboBox*>(flow.form()->inputs()[1])->currentText(), QStringLiteral("M"));
    QVERIFY(qobject_cast<QCheckBox*>(flow.form()->inputs()[2])->isChecked());
    // Index 1 of S|M|L is "M". The notes were left empty, so the optional part ends in the space
    // after "P.S.".
    QCOMPARE(flow.form()->previewText(), QStringLiteral("Hi Ann, M. P.S. "));
    QTest::keyClick(flow.form()->inputs()[0], Qt::Key_Escape);

    // Another snippet's form keeps its own defaults.
    fixture.store().addNew();
    wf::Snippet other = fixture.store().snippets()[2];
    // The same field name and default as in ".reply": if values were remembered by field name
    // alone, "Ann" would appear here.
    other.content = "{input:Name=Sam}";
    fixture.store().replaceSnippet(other);
    flow.ask(requestFor(fixture, 2, 0));
    QCOMPARE(qobject_cast<QLineEdit*>(flow.form()->inputs()[0])->text(), QStringLiteral("Sam"));
}

// The moc output has to be included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(FillInTest)
#include "FillInTest.moc"
