/*
 * Drives the snippet editor window through its real widgets and checks what the list, the form,
 * the dialogs and the store hold afterwards. A test builds a fixture with a store of snippets,
 * then an editor shown over it, and acts either on the widgets by clicks and keys or on the store
 * directly, so changes are checked in both directions. The helper struct reads the list and the
 * form back as plain abbreviations, which keeps expected values short. The fixture has to be built
 * before the editor and outlive it. Functions ending in _data supply the rows for the test of the
 * same name.
 */
#include "ShownEditor.h"
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/EditorView.h"
#include "ui/SnippetDetail.h"
#include "ui/SnippetFilterModel.h"
#include "ui/SnippetRowDelegate.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>

using wf::EditorView;
using wf::ShownEditor;
using wf::UiFixture;

namespace {

// Generous, for a loaded machine: a small file is read in milliseconds.
constexpr int kImportWaitMilliseconds = 30000;

// The order is part of the value: tests compare it with the list of an unfiltered default fixture,
// so it has to follow the order of that fixture's store.
const QStringList kSampleAbbreviations{QStringLiteral(".seo"), QStringLiteral(".contact"),
                                       QStringLiteral(".ty"), QStringLiteral(".date")};

// The editor, shown, over a fixture.
struct Editor : ShownEditor {
    using ShownEditor::ShownEditor;
    // Looked up by object name on each call, as are the other widgets, so renaming one in the view
    // breaks the tests at run time and not at compile time.
    QListView* list() const { return child<QListView>("snippetList"); }
    // Counts rows of the model the list shows. Under a search that is the position among the
    // matches, not the position in the store.
    QModelIndex row(int row) const { return list()->model()->index(row, 0); }

    // Reads the model and not the painted rows, so rows scrolled out of sight are included.
    QStringList listed() const
    {
        QStringList rows;
        for (int r = 0; r < list()->model()->rowCount(); ++r) {
            rows << row(r).data().toString();
        }
        return rows;
    }

    // The abbreviations of the rows shown as selected.
    QStringList selected() const
    {
        QStringList rows;
        for (const QModelIndex& index : list()->selectionModel()->selectedIndexes()) {
            rows << index.data().toString();
        }
        return rows;
    }

    // Selects as a user would, with a mouse click on the first row of that abbreviation. Returns
    // false without clicking when a search hides the row or it does not exist, so callers wrap it
    // in QVERIFY.
    bool select(const QString& abbreviation) const
    {
        for (int r = 0; r < list()->model()->rowCount(); ++r) {
            if (row(r).data().toString() == abbreviation) {
                // A row outside the viewport has a rectangle outside it too, and the click would
                // land on nothing. Scrolling first gives the centre computed below a place that
                // can be clicked.
                list()->scrollTo(row(r));
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                                  list()->visualRect(row(r)).center());
                return true;
            }
        }
        return false;
    }

    // Clears the field, then types key by key, so the list passes through the unfiltered state and
    // each prefix of the text before the final one. An empty text just clears the search.
    void search(const QString& text) const
    {
        child<QLineEdit>("search")->clear();
        QTest::keyClicks(child<QLineEdit>("search"), text);
    }

    // The abbreviation the form shows, or "(empty state)".
    QString shown() const
    {
        // The page is checked before the field, because the form's fields still exist while
        // another page of the stack is in front and their text would then say nothing about what
        // is visible.
        if (child<QStackedWidget>("detailColumn")->currentWidget() !=
            child<wf::SnippetDetail>("snippetDetail")) {
            return QStringLiteral("(empty state)");
        }
        return child<QLineEdit>("abbreviation")->text();
    }

    // Null while no alert exists, which tests use as the sign that an action succeeded.
    QMessageBox* alert() const { return child<QMessageBox>("alert"); }

    // True once an import read on its own thread has ended and its outcome is shown.
    bool importEnded() const
    {
        // qWaitFor keeps the event loop running, which lets the outcome of the other thread
        // arrive. It returns at once if the progress frame is already hidden, and false if it is
        // still visible when the time is up.
        return QTest::qWaitFor([this] { return !child<QFrame>("importProgress")->isVisible(); },
                               kImportWaitMilliseconds);
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and pairs a test with its _data slot by
// name, so both have to be renamed together. No state is kept in the class: each test makes its
// own fixture, and the tests do not depend on their order.
class EditorTest : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void searchFoldsEveryScript_data();
    void searchFoldsEveryScript();
    void rowsFollowTheStoreUnderASearch();
    void changesBeforeASearchAreFound();
    void aSearchBeforeTheTextsAreFoldedFindsEveryMatchInOrder();
    void hiddenSelectionStaysInTheForm();
    void newSnippetWhileSearchHidesIt();
    void deleteLeavesTheEmptyState();
    void duplicateIdsInAHandEditedFileAreSnippetsOfTheirOwn();
    void selectionGoneFromTheStoreShowsTheEmptyState();
    void editsWriteThroughWithoutMovingTheCursor();
    void conflicts_data();
    void conflicts();
    void conflictWarningFollowsTyping();
    void conflictWarningFollowsOtherSnippets();
    void rowCaption_data();
    void rowCaption();
    void import_data();
    void import();
    void importFromAnotherExpanderShowsWhatItDid();
    void anOutsideEditKeepsTheSelection();
    void exportWritesTheStoreBytes();
    void exportFailureShowsAnAlert();
    void bannerFollowsInputAccess();
    void placeholderHelpSaysWhenTheClipboardCannotBeRead();
};

// The queries are chosen against the default fixture's snippets, so changing those texts can
// change what the rows here should expect.
void EditorTest::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty lists all in store order") << QString() << kSampleAbbreviations;
    QTest::newRow("capitals, in the abbreviation")
        << QStringLiteral("SEO") << QStringList{QStringLiteral(".seo")};
    QTest::newRow("inside a word of the content")
        << QStringLiteral("egard") << QStringList{QStringLiteral(".ty")};
    QTest::newRow("in the label only") << QStringLiteral("today") << QStringList{QStringLiteral(".date")};
    // The query runs over word borders and stops inside a word, in mixed case: it is looked for as
    // one piece of text, not as separate words.
    QTest::newRow("across label words")
        << QStringLiteral("my CONTACT d") << QStringList{QStringLiteral(".contact")};
    QTest::newRow("one space matches every label") << QStringLiteral(" ") << kSampleAbbreviations;
    // Trimming would turn this into the empty query and list all four samples. Expecting no row
    // shows the spaces are searched for as they are.
    QTest::newRow("only spaces, used as typed") << QStringLiteral("   ") << QStringList{};
    QTest::newRow("not trimmed") << QStringLiteral("ty ") << QStringList{};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    // A match has to lie within one field. If abbreviation and label were joined with nothing
    // between them, this query could match across the seam; the next row checks the same for label
    // and content.
    QTest::newRow("not from the abbreviation into the label") << QStringLiteral(".seoseo") << QStringList{};
    QTest::newRow("not from the label into the content") << QStringLiteral("pitchwe") << QStringList{};
}

void EditorTest::searchFoldsEveryScript_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("accented capitals") << QStringLiteral("\u00C9COLE") << QStringList{QStringLiteral(".fr")};
    QTest::newRow("Greek") << QStringLiteral("\u03A9MEGA") << QStringList{QStringLiteral(".gr")};
    // The emoji lies outside the basic plane and takes two UTF-16 units in a QString, so folding
    // has to treat the pair as one character and still fold the letters behind it.
    QTest::newRow("after an emoji") << QStringLiteral("\U0001F44D THUMBS")
                                    << QStringList{QStringLiteral(".up")};
    // Folding removes differences of case but keeps accents: the query without the accent must not
    // find the content that has it.
    QTest::newRow("plain letters do not find the accented") << QStringLiteral("ecole") << QStringList{};
    // As the snippet search folds: one query finds the same snippets in both windows.
    QTest::newRow("full case folding") << QStringLiteral("STRASSE") << QStringList{QStringLiteral(".de")};
    // The content holds the single character U+FB01 followed by "le". It matches "file" only if
    // folding also takes compatibility forms apart, which lower-casing alone does not do.
    QTest::newRow("a ligature reads as its letters")
        << QStringLiteral("file") << QStringList{QStringLiteral(".lig")};
    // The four code points are the full-width capitals W, I, D and E, and the content is plain
    // "wide", so both width and case have to be folded in the query.
    QTest::newRow("wide forms read as plain")
        << QStringLiteral("\uFF37\uFF29\uFF24\uFF25") << QStringList{QStringLiteral(".wide")};
}

void EditorTest::searchFoldsEveryScript()
{
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    // One snippet per script, so that a row's expected abbreviation also shows that no other
    // snippet matched by accident.
    UiFixture fixture(true, std::vector{UiFixture::snippet(".fr", "\u00E9cole", "French"),
                                        UiFixture::snippet(".gr", "letters", "\u03C9mega"),
                                        UiFixture::snippet(".up", "\U0001F44D thumbs up"),
                                        UiFixture::snippet(".de", "Stra\u00DFe"),
                                        UiFixture::snippet(".lig", "\uFB01le"),
                                        UiFixture::snippet(".wide", "wide")});
    Editor editor(fixture);
    // Typed as an input method would commit it: QTest types only what a key map holds.
    editor.child<QLineEdit>("search")->setText(search);
    QCOMPARE(editor.listed(), expected);
}

// Under a search, store changes add and take away single rows in list order: the list is
// never rebuilt and the selection stays.
void EditorTest::rowsFollowTheStoreUnderASearch()
{
    UiFixture fixture(true,
                      std::vector{UiFixture::snippet(".a", "apple pie"), UiFixture::snippet(".b", "banana"),
                                  UiFixture::snippet(".c", "cherry pie"), UiFixture::snippet(".d", "date")});
    Editor editor(fixture);
    editor.search(QStringLiteral("pie"));
    QCOMPARE(editor.listed(), (QStringList{QStringLiteral(".a"), QStringLiteral(".c")}));
    QVERIFY(editor.select(QStringLiteral(".c")));
    // Set up after the search and the click, so that it counts only resets caused by the store
    // changes below.
    QSignalSpy resets(editor.list()->model(), &QAbstractItemModel::modelReset);

    // A copy is changed and handed back. It keeps its id, by which the store finds the snippet to
    // replace.
    wf::Snippet banana = fixture.store().snippets()[1];
    banana.label = "banana pie";
    fixture.store().replaceSnippet(banana);
    QCOMPARE(editor.listed(),
             (QStringList{QStringLiteral(".a"), QStringLiteral(".b"), QStringLiteral(".c")}));

    // The opposite case: .a loses its only "pie" and its row has to go, while .c stays selected.
    wf::Snippet apple = fixture.store().snippets()[0];
    apple.content = "apple tart";
    fixture.store().replaceSnippet(apple);
    QCOMPARE(editor.listed(), (QStringList{QStringLiteral(".b"), QStringLiteral(".c")}));

    // Three cases in one merge: .e is new and matches, .f is new and does not, and .d exists
    // already, so it is replaced where it stands and now matches. That is why .d is listed before
    // .e.
    fixture.store().merge({UiFixture::snippet(".e", "egg pie"), UiFixture::snippet(".f", "fig"),
                           UiFixture::snippet(".d", "date pie")});
    QCOMPARE(editor.listed(), (QStringList{QStringLiteral(".b"), QStringLiteral(".c"), QStringLiteral(".d"),
                                           QStringLiteral(".e")}));

    // Index 1 of the store is .b here, a listed row above the selected one, so its removal shifts
    // the selection's row number.
    fixture.store().remove(fixture.store().snippets()[1].id);
    QCOMPARE(editor.listed(),
             (QStringList{QStringLiteral(".c"), QStringLiteral(".d"), QStringLiteral(".e")}));

    // With .b gone, index 1 is .c, the selected snippet. Recording its use changes the snippet but
    // must not disturb the selection or the form.
    fixture.store().recordUse(fixture.store().snippets()[1].id);
    QCOMPARE(editor.selected(), QStringList{QStringLiteral(".c")});
    QCOMPARE(editor.shown(), QStringLiteral(".c"));
    QCOMPARE(resets.count(), 0);

    // Checked after the reset count, since the promise of single-row changes covers the store
    // changes only. Without a filter .a and .f appear too, and .b stays gone.
    editor.search(QString());
    QCOMPARE(editor.listed(), (QStringList{QStringLiteral(".a"), QStringLiteral(".c"), QStringLiteral(".d"),
                                           QStringLiteral(".e"), QStringLiteral(".f")}));
    QCOMPARE(editor.selected(), QStringList{QStringLiteral(".c")});
}

// A search typed while the texts are still being folded lists the matches found so far at once
// and the rest as the folding reaches them, each once and in list order; the list stays usable.
void EditorTest::aSearchBeforeTheTextsAreFoldedFindsEveryMatchInOrder()
{
    std::vector<wf::Snippet> snippets;
    QStringList expected;
    // Three times the rows of one folding step, so the folding cannot finish in a single step. The
    // total has to stay above 5000 for the row changed further down to exist.
    for (int i = 0; i < 3 * wf::SnippetFilterModel::kRowsPerFoldStep; ++i) {
        const std::string abbreviation = ".s" + std::to_string(i);
        // Matches are rows 7, 507, 1007 and so on, spread over the whole list so that later
        // folding steps have something to add. Row 5000 is not among them.
        const bool matches = i % 500 == 7;
        snippets.push_back(UiFixture::snippet(abbreviation, matches ? "Crème BRÛLÉE" : "plain"));
        if (matches) {
            expected << QString::fromStdString(abbreviation);
        }
    }
    UiFixture fixture(true, std::vector{UiFixture::snippet(".first", "plain")});
    Editor editor(fixture);
    // A new list: its texts are folded from the start again.
    fixture.store().setSnippets(snippets);
    // No events are processed between the new list and this line, so the folding has had no idle
    // time to finish.
    editor.child<QLineEdit>("search")->setText(QStringLiteral("brûlée"));
    // Guards the test itself: if all matches were listed already, the rest would no longer
    // exercise a search during folding.
    QVERIFY(editor.listed().size() < expected.size());
    // A row not folded yet changes meanwhile: it is found as it is now.
    wf::Snippet late = fixture.store().snippets()[5000];
    late.content = "brûlée too";
    fixture.store().replaceSnippet(late);
    // Finds where .s5000 belongs in list order. mid(2) drops the ".s", and ten expected entries,
    // .s7 to .s4507, have a number below 5000, so it goes in at index 10.
    expected.insert(static_cast<int>(std::count_if(expected.begin(), expected.end(),
                                                   [](const QString& a) { return a.mid(2).toInt() < 5000; })),
                    QStringLiteral(".s5000"));
    // Retries with the event loop running, which gives the folding its idle steps. Comparing the
    // whole list also catches a match added twice or out of order.
    QTRY_COMPARE(editor.listed(), expected);
    QVERIFY(editor.select(QStringLiteral(".s1007")));
    QCOMPARE(editor.shown(), QStringLiteral(".s1007"));
}

// Types the query and compares at once, without waiting: the small default list has to be
// searchable as soon as the editor is shown.
void EditorTest::search()
{
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    UiFixture fixture;
    Editor editor(fixture);
    editor.search(search);
    QCOMPARE(editor.listed(), expected);
}

// The texts a search looks through are kept from before it: edits, removals and imports made
// while the list is unfiltered are what a later search finds.
void EditorTest::changesBeforeASearchAreFound()
{
    UiFixture fixture;
    Editor editor(fixture);
    // Index 1 is .contact and index 0, removed below, is .seo, as in the sample order.
    wf::Snippet contact = fixture.store().snippets()[1];
    contact.content = "Call me at the harbour office";
    fixture.store().replaceSnippet(contact);
    fixture.store().remove(fixture.store().snippets()[0].id);
    fixture.store().merge({UiFixture::snippet(".port", "The harbour is closed")});

    editor.search(QStringLiteral("harbour"));
    // The snippet imported last is folded by the next idle step.
    QTRY_COMPARE(editor.listed(), (QStringList{QStringLiteral(".contact"), QStringLiteral(".port")}));
    // Neither the removed snippet nor the former content of the edited one may still answer a
    // search; a stale kept text would show up here as a row.
    editor.search(QStringLiteral("keyword"));
    QCOMPARE(editor.listed(), QStringList{});
    editor.search(QStringLiteral("email"));
    QCOMPARE(editor.listed(), QStringList{});
}

// The editor's selection is wider than the list's: a search may hide the selected row, which
// empties the list's selection, while the form goes on showing the snippet.
void EditorTest::hiddenSelectionStaysInTheForm()
{
    UiFixture fixture;
    Editor editor(fixture);
    QVERIFY(editor.select(QStringLiteral(".seo")));
    QCOMPARE(editor.shown(), QStringLiteral(".seo"));

    editor.search(QStringLiteral("regards"));
    QCOMPARE(editor.listed(), QStringList{QStringLiteral(".ty")});
    QCOMPARE(editor.shown(), QStringLiteral(".seo"));
    QVERIFY(editor.selected().isEmpty());

    // Once the row is back, the list has to take its selection from the editor again without a
    // click.
    editor.search(QString());
    QCOMPARE(editor.selected(), QStringList{QStringLiteral(".seo")});
}

void EditorTest::newSnippetWhileSearchHidesIt()
{
    UiFixture fixture;
    Editor editor(fixture);
    editor.search(QStringLiteral("regards"));
    editor.child<QAction>("newSnippet")->trigger();

    // The four samples and the new one, which is appended at the end.
    QCOMPARE(fixture.store().snippets().size(), std::size_t{5});
    const wf::Snippet& created = fixture.store().snippets().back();
    // Compared through the view, because the list cannot show the new snippet as selected: .new1
    // does not match "regards" and stays hidden.
    QCOMPARE(editor.view.selection(), std::optional(created.id));
    QCOMPARE(editor.shown(), QStringLiteral(".new1"));
    QCOMPARE(editor.listed(), QStringList{QStringLiteral(".ty")});
    // Ready to be typed over.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(".x"));
    // The whole of .new1 is replaced and not added to, so the abbreviation field had both the
    // focus and its text selected. The search text checked next shows that no key went there.
    QCOMPARE(fixture.store().snippets().back().abbreviation, std::string(".x"));
    QCOMPARE(editor.child<QLineEdit>("search")->text(), QStringLiteral("regards"));
}

void EditorTest::deleteLeavesTheEmptyState()
{
    UiFixture fixture;
    Editor editor(fixture);
    QVERIFY(editor.select(QStringLiteral(".ty")));
    QTest::mouseClick(editor.child<QPushButton>("deleteSnippet"), Qt::LeftButton);

    // Deleting through the button clears the selection itself, unlike a snippet that disappears
    // from the store by other means, where the id is kept.
    QCOMPARE(editor.view.selection(), std::nullopt);
    QCOMPARE(editor.shown(), QStringLiteral("(empty state)"));
    QCOMPARE(editor.child<QLabel>("emptyTitle")->text(), QStringLiteral("Select a snippet"));
    QCOMPARE(editor.child<QLabel>("emptyDescription")->text(),
             QStringLiteral("Or press + to make a new one."));
    QCOMPARE(editor.listed(),
             (QStringList{QStringLiteral(".seo"), QStringLiteral(".contact"), QStringLiteral(".date")}));
    QCOMPARE(fixture.store().snippets().size(), std::size_t{3});
}

void EditorTest::duplicateIdsInAHandEditedFileAreSnippetsOfTheirOwn()
{
    // The first two entries share one id and the third has none. Different use counts and contents
    // make it visible which of the two an edit or a removal really reached.
    const std::string file = R"([
  {"abbreviation": ".aaa", "content": "first", "id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "useCount": 1},
  {"abbreviation": ".bbb", "content": "second", "id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "useCount": 5},
  {"abbreviation": ".ccc", "content": "third"}
])";
    // The second argument is left empty so that the store is read from the raw file text given as
    // the third.
    UiFixture fixture(true, std::nullopt, file);
    Editor editor(fixture);
    QCOMPARE(editor.listed(),
             (QStringList{QStringLiteral(".aaa"), QStringLiteral(".bbb"), QStringLiteral(".ccc")}));

    QVERIFY(editor.select(QStringLiteral(".bbb")));
    QCOMPARE(editor.shown(), QStringLiteral(".bbb"));
    QCOMPARE(editor.child<QPlainTextEdit>("content")->toPlainText(), QStringLiteral("second"));
    // Puts the cursor behind "second", so that the typed text is appended.
    editor.child<QPlainTextEdit>("content")->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.child<QPlainTextEdit>("content"), QStringLiteral(" edited"));
    const auto& snippets = fixture.store().snippets();
    // If both snippets kept the id from the file, an edit found by id could land on the first one.
    // The use count shows the second kept its own data too.
    QCOMPARE(snippets[0].content, std::string("first"));
    QCOMPARE(snippets[1].content, std::string("second edited"));
    QCOMPARE(snippets[1].useCount, std::int64_t{5});

    // The same question for removal: only .bbb may go, and the first snippet keeps its content.
    QTest::mouseClick(editor.child<QPushButton>("deleteSnippet"), Qt::LeftButton);
    QCOMPARE(editor.listed(), (QStringList{QStringLiteral(".aaa"), QStringLiteral(".ccc")}));
    QCOMPARE(fixture.store().snippets().front().content, std::string("first"));
}

void EditorTest::selectionGoneFromTheStoreShowsTheEmptyState()
{
    UiFixture fixture;
    Editor editor(fixture);
    QVERIFY(editor.select(QStringLiteral(".date")));
    std::vector<wf::Snippet> rest = fixture.store().snippets().toVector();
    // .date is the last sample, so this drops exactly the selected snippet before the list is set
    // anew.
    rest.pop_back();
    fixture.store().setSnippets(rest);
    QCOMPARE(editor.shown(), QStringLiteral("(empty state)"));
    // The selection still holds an id that the store no longer has. Code reading it has to look
    // the snippet up and cope with not finding it.
    QVERIFY(editor.view.selection().has_value());
}

void EditorTest::editsWriteThroughWithoutMovingTheCursor()
{
    UiFixture fixture;
    Editor editor(fixture);
    QVERIFY(editor.select(QStringLiteral(".seo")));
    // Returns a fresh copy on each call, so every check reads what the store holds at that moment.
    const auto stored = [&fixture] { return fixture.store().snippets().front(); };

    auto* abbreviation = editor.child<QLineEdit>("abbreviation");
    abbreviation->setFocus();
    // The cursor stands after the dot. Two letters typed there turn .seo into .abseo and move it
    // from 1 to 3; if the store's change were written back into the field with setText, it would
    // jump to the end.
    abbreviation->setCursorPosition(1);
    QTest::keyClicks(abbreviation, QStringLiteral("ab"));
    QCOMPARE(stored().abbreviation, std::string(".abseo"));
    QCOMPARE(abbreviation->cursorPosition(), 3);
    QCOMPARE(editor.row(0).data().toString(), QStringLiteral(".abseo"));

    auto* content = editor.child<QPlainTextEdit>("content");
    QTextCursor cursor = content->textCursor();
    // Behind "We". The letter and the line break are one position each, so the cursor ends at 4.
    cursor.setPosition(2);
    content->setTextCursor(cursor);
    QTest::keyClicks(content, QStringLiteral("Z"));
    QTest::keyClick(content, Qt::Key_Return);
    // rfind with a start of 0 can only match at the beginning, so this tests for a prefix without
    // searching the rest.
    QVERIFY(stored().content.rfind("WeZ\n offer", 0) == 0);
    QCOMPARE(content->textCursor().position(), 4);

    QTest::mouseClick(editor.child<QCheckBox>("enabled"), Qt::LeftButton);
    QVERIFY(!stored().enabled);
    // The row reads the flag through its own role, so the list has to follow the check box as well
    // as the store.
    QCOMPARE(editor.row(0).data(wf::SnippetRowDelegate::kEnabledRole).toBool(), false);

    auto* label = editor.child<QLineEdit>("label");
    label->selectAll();
    QTest::keyClick(label, Qt::Key_Backspace);
    QCOMPARE(stored().label, std::string());
    QCOMPARE(label->placeholderText(), QStringLiteral("What is this for?"));
}

void EditorTest::conflicts_data()
{
    QTest::addColumn<std::vector<wf::Snippet>>("others");
    QTest::addColumn<QString>("warning");
    QTest::newRow("none") << std::vector{UiFixture::snippet(".date", "{date}")} << QString();
    // Two abbreviations clash when one begins with the other; .t is the start of .ty.
    QTest::newRow("one") << std::vector{UiFixture::snippet(".t", "thanks")}
                         << QStringLiteral("Clashes with .t \u2014 the shorter one fires first.");
    // Covers both directions, with .tyx longer and .t shorter than .ty. The warning names them in
    // list order, not by length, and leaves out .date between them.
    QTest::newRow("two, in list order")
        << std::vector{UiFixture::snippet(".tyx", "x"), UiFixture::snippet(".date", "d"),
                       UiFixture::snippet(".t", "t")}
        << QStringLiteral("Clashes with .tyx, .t \u2014 the shorter one fires first.");
    // The same pair as in the second row, with the last argument switching .t off. The braces
    // leave its label empty.
    QTest::newRow("disabled ones do not clash")
        << std::vector{UiFixture::snippet(".t", "t", {}, false)} << QString();
}

void EditorTest::conflicts()
{
    QFETCH(std::vector<wf::Snippet>, others);
    QFETCH(QString, warning);
    // The snippet under test comes first, and the others follow in the order the warning has to
    // name them.
    std::vector<wf::Snippet> snippets{UiFixture::snippet(".ty", "Thank you")};
    snippets.insert(snippets.end(), others.begin(), others.end());
    UiFixture fixture(true, snippets);
    Editor editor(fixture);
    QVERIFY(editor.select(QStringLiteral(".ty")));

    auto* row = editor.child<QWidget>("conflictRow");
    // isHidden tells whether the row itself was hidden, whatever the state of its parents, so the
    // check does not depend on the window being on screen.
    QCOMPARE(!row->isHidden(), !warning.isEmpty());
    if (!warning.isEmpty()) {
        QCOMPARE(editor.child<QLabel>("conflictText")->text(), warning);
    }
}

void EditorTest::conflictWarningFollowsTyping()
{
    UiFixture fixture(true, std::vector{UiFixture::snippet(".ty", "Thank you")});
    Editor editor(fixture);
    editor.child<QAction>("newSnippet")->trigger();
    auto* abbreviation = editor.child<QLineEdit>("abbreviation");
    auto* row = editor.child<QWidget>("conflictRow");
    abbreviation->selectAll();
    QTest::keyClick(abbreviation, Qt::Key_Backspace);
    // The abbreviation is now empty. An empty text is formally the start of .ty, but it must not
    // count as a clash.
    QVERIFY(row->isHidden());
    QCOMPARE(abbreviation->placeholderText(), QStringLiteral(".seo"));

    QTest::keyClicks(abbreviation, QStringLiteral(".t"));
    QVERIFY(!row->isHidden());
    QCOMPARE(editor.child<QLabel>("conflictText")->text(),
             QStringLiteral("Clashes with .ty \u2014 the shorter one fires first."));
    // .tx and .ty share their first two characters, but neither begins with the other, so the
    // warning goes away.
    QTest::keyClicks(abbreviation, QStringLiteral("x"));
    QVERIFY(row->isHidden());
}

void EditorTest::conflictWarningFollowsOtherSnippets()
{
    UiFixture fixture(true,
                      std::vector{UiFixture::snippet(".ty", "Thank you"), UiFixture::snippet(".x", "x")});
    Editor editor(fixture);
    QVERIFY(editor.select(QStringLiteral(".ty")));
    auto* row = editor.child<QWidget>("conflictRow");
    QVERIFY(row->isHidden());

    // This copy keeps the snippet's id through the changes below, so they all reach the same
    // stored snippet and it can be removed by that id at the end.
    wf::Snippet other = fixture.store().snippets()[1];
    other.abbreviation = ".t";
    fixture.store().replaceSnippet(other);
    QVERIFY(!row->isHidden());
    QCOMPARE(editor.child<QLabel>("conflictText")->text(),
             QStringLiteral("Clashes with .t \u2014 the shorter one fires first."));

    // From here the selected snippet stays as it is, and the warning has to follow the other one
    // being switched off and on, removed, and replaced by a new clash from a merge.
    other.enabled = false;
    fixture.store().replaceSnippet(other);
    QVERIFY(row->isHidden());
    other.enabled = true;
    fixture.store().replaceSnippet(other);
    QVERIFY(!row->isHidden());
    fixture.store().remove(other.id);
    QVERIFY(row->isHidden());
    fixture.store().merge({UiFixture::snippet(".tyy", "more")});
    QVERIFY(!row->isHidden());
}

void EditorTest::rowCaption_data()
{
    QTest::addColumn<wf::Snippet>("snippet");
    QTest::addColumn<QString>("caption");
    // A label takes precedence over the content, which serves as the caption only when there is no
    // label.
    QTest::newRow("label") << UiFixture::snippet(".a", "content", "The label") << QStringLiteral("The label");
    // The line break stays in the caption as it is in the content.
    QTest::newRow("short content") << UiFixture::snippet(".a", "Hi\nthere") << QStringLiteral("Hi\nthere");
    // 60 characters of which each takes two code points: 50 characters are 100 code points.
    QString accented;
    // Builds 120 code points for 60 visible characters. Cutting at 50 code points would leave just
    // 25 characters, so this row fails if the caption is measured in code points.
    for (int i = 0; i < 60; ++i) {
        accented += QStringLiteral("e\u0301");
    }
    QTest::newRow("first 50 characters of content")
        << UiFixture::snippet(".a", accented.toStdString()) << accented.left(100);
    QTest::newRow("nothing at all") << UiFixture::snippet(".a", "") << QString();
}

void EditorTest::rowCaption()
{
    QFETCH(wf::Snippet, snippet);
    QFETCH(QString, caption);
    UiFixture fixture(true, std::vector{snippet});
    Editor editor(fixture);
    QCOMPARE(editor.row(0).data(wf::SnippetRowDelegate::kCaptionRole).toString(), caption);
}

void EditorTest::import_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("alertMentions");
    QTest::addColumn<QStringList>("listedAfter");
    // One bad element rejects the whole file: the valid .ok is not added either. Elements are
    // counted from 1 in the message, so the second is "element 2".
    QTest::newRow("one element lacks its content")
        << QByteArray(R"([{"abbreviation": ".ok", "content": "fine"}, {"abbreviation": ".bad"}])")
        << QStringList{QStringLiteral("element 2"), QStringLiteral("\"content\"")} << kSampleAbbreviations;
    QTest::newRow("valid JSON, not a list") << QByteArray(R"({"abbreviation": ".ok", "content": "fine"})")
                                            << QStringList{QStringLiteral("list")} << kSampleAbbreviations;
    QTest::newRow("not JSON") << QByteArray("[{\"abbreviation\": ") << QStringList{QStringLiteral("JSON")}
                              << kSampleAbbreviations;
    // .ty exists and is replaced in place, so it adds no row; .hi is new and goes to the end.
    QTest::newRow("good file merges")
        << QByteArray(
               R"([{"abbreviation": ".ty", "content": "Cheers"}, {"abbreviation": ".hi", "content": "Hello"}])")
        << QStringList{} << (kSampleAbbreviations + QStringList{QStringLiteral(".hi")});
}

void EditorTest::import()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, alertMentions);
    QFETCH(QStringList, listedAfter);
    UiFixture fixture;
    Editor editor(fixture);
    const auto path = fixture.folder() / "import.json";
    UiFixture::writeFile(path, bytes.toStdString());

    // The dialog is opened without blocking, so trigger() returns and the test can fill the dialog
    // in.
    editor.child<QAction>("import")->trigger();
    auto* dialog = editor.child<QFileDialog>("importDialog");
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->nameFilters(), (QStringList{QStringLiteral("Snippets (*.json *.yml *.yaml *.txt)"),
                                                 QStringLiteral("All files (*)")}));
    dialog->selectFile(QString::fromStdString(path.string()));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    QVERIFY(editor.importEnded());

    // A file in the program's own format is merged without a summary; the summary is for files
    // from another expander.
    QVERIFY(editor.child<QMessageBox>("importSummary") == nullptr);
    QMessageBox* alert = editor.alert();
    // An alert has to exist exactly when the row names something it should mention, so a good file
    // with an alert fails as much as a bad one without.
    QCOMPARE(alert != nullptr, !alertMentions.isEmpty());
    if (alert != nullptr) {
        QVERIFY(alert->isVisible());
        QVERIFY2(alert->text().contains(QStringLiteral("import.json")), qPrintable(alert->text()));
        for (const QString& mention : alertMentions) {
            QVERIFY2(alert->informativeText().contains(mention, Qt::CaseInsensitive),
                     qPrintable(alert->informativeText()));
        }
        alert->close();
    }
    QCOMPARE(editor.listed(), listedAfter);
}

void EditorTest::importFromAnotherExpanderShowsWhatItDid()
{
    UiFixture fixture;
    Editor editor(fixture);
    const auto path = fixture.folder() / "base.yml";
    // One trigger for each outcome: .ty exists and is replaced, .new is added, and .ip depends on
    // a shell variable and is skipped.
    UiFixture::writeFile(path, "matches:\n"
                               "  - trigger: .ty\n    replace: Many thanks\n"
                               "  - trigger: .new\n    replace: \"Fresh $|$\"\n"
                               "  - trigger: .ip\n    replace: \"{{out}}\"\n"
                               "    vars: [{name: out, type: shell, params: {cmd: hostname}}]\n");
    editor.child<QAction>("import")->trigger();
    auto* dialog = editor.child<QFileDialog>("importDialog");
    QVERIFY(dialog != nullptr);
    dialog->selectFile(QString::fromStdString(path.string()));
    static_cast<QDialog*>(dialog)->accept();
    QVERIFY(editor.importEnded());

    QVERIFY(editor.alert() == nullptr);
    auto* summary = editor.child<QMessageBox>("importSummary");
    QVERIFY(summary != nullptr && summary->isVisible());
    QVERIFY2(summary->text().contains(QStringLiteral("base.yml")), qPrintable(summary->text()));
    // Only the start is compared, because the reason for each skipped trigger follows in the same
    // text.
    QVERIFY2(summary->informativeText().startsWith(
                 QStringLiteral("From espanso: 1 added, 1 replaced, 1 skipped.")),
             qPrintable(summary->informativeText()));
    QVERIFY2(summary->informativeText().contains(QStringLiteral(".ip: runs a shell command")),
             qPrintable(summary->informativeText()));
    summary->close();
    QCOMPARE(editor.listed(), kSampleAbbreviations + QStringList{QStringLiteral(".new")});
    // The other program's cursor mark $|$ has been turned into the {cursor} placeholder.
    QCOMPARE(fixture.store().snippets().back().content, std::string("Fresh {cursor}"));
}

void EditorTest::anOutsideEditKeepsTheSelection()
{
    UiFixture fixture;
    Editor editor(fixture);
    QVERIFY(editor.select(QStringLiteral(".ty")));
    std::vector<wf::Snippet> snippets = fixture.store().snippets().toVector();
    // Removing .seo moves .ty up by one row, so a selection kept by row number would end up on
    // .date.
    snippets.erase(snippets.begin());
    for (wf::Snippet& snippet : snippets) {
        if (snippet.abbreviation == ".ty") {
            snippet.content = "Changed in another editor";
        }
    }
    // The new text is written beside the file and then renamed over it, so the snippets file is
    // replaced in one step and never seen half written.
    const auto renamed = fixture.snippetsFile().string() + ".new";
    UiFixture::writeFile(renamed, wf::SnippetCodec::encodeList(snippets));
    std::filesystem::rename(renamed, fixture.snippetsFile());
    // The test reports the change and moves the main queue on by hand, so the reload has to be
    // done by the checks below and no real waiting is involved.
    QVERIFY(fixture.platform.fileWatcher.changed(fixture.snippetsFile()));
    fixture.platform.mainQueue.advance(1.0);

    QCOMPARE(editor.listed(),
             (QStringList{QStringLiteral(".contact"), QStringLiteral(".ty"), QStringLiteral(".date")}));
    QCOMPARE(editor.shown(), QStringLiteral(".ty"));
    QCOMPARE(editor.child<QPlainTextEdit>("content")->toPlainText(),
             QStringLiteral("Changed in another editor"));
}

void EditorTest::exportWritesTheStoreBytes()
{
    UiFixture fixture;
    Editor editor(fixture);
    editor.child<QAction>("export")->trigger();
    auto* dialog = editor.child<QFileDialog>("exportDialog");
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    // value(0) gives an empty string if the dialog suggests no file, which makes the comparison
    // fail cleanly where an index would run past the end.
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
             QStringLiteral("Wrenfold Snippets.json"));

    const auto path = fixture.folder() / "out.json";
    // The target exists before the export, with other contents, so both its bytes and its
    // permissions have to come from the export.
    UiFixture::writeFile(path, "old bytes, to be replaced");
    // Without this option, accepting the name of an existing file would bring up a question that
    // nobody answers in a test.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(QString::fromStdString(path.string()));
    static_cast<QDialog*>(dialog)->accept();

    QVERIFY(editor.alert() == nullptr);
    QCOMPARE(UiFixture::readFile(path), std::get<std::string>(fixture.store().exportData()));
    // Decoding the file checks that it can be imported again with nothing lost. std::get throws if
    // decoding gave an error, which fails the test.
    const auto decoded = wf::SnippetCodec::decodeList(UiFixture::readFile(path));
    QCOMPARE(std::get<std::vector<wf::Snippet>>(decoded), fixture.store().snippets());
    // Snippets may hold private text: the export is the user's alone, as the snippets file is.
    QCOMPARE(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void EditorTest::exportFailureShowsAnAlert()
{
    UiFixture fixture;
    Editor editor(fixture);
    // A folder that is really a file: nothing can be written under it, not even by root.
    const auto notAFolder = fixture.folder() / "plain-file";
    UiFixture::writeFile(notAFolder, "x");
    editor.child<QAction>("export")->trigger();
    auto* dialog = editor.child<QFileDialog>("exportDialog");
    QVERIFY(dialog != nullptr);
    dialog->selectFile(QString::fromStdString((notAFolder / "out.json").string()));
    static_cast<QDialog*>(dialog)->accept();

    QMessageBox* alert = editor.alert();
    QVERIFY(alert != nullptr);
    QVERIFY2(alert->text().contains(QStringLiteral("out.json")), qPrintable(alert->text()));
    QVERIFY(!alert->informativeText().isEmpty());
    // The failed export must leave the file in its way as it was.
    QCOMPARE(UiFixture::readFile(notAFolder), std::string("x"));
}

void EditorTest::bannerFollowsInputAccess()
{
    // Starts without input access, so the banner is there from the first show and not only after a
    // change.
    UiFixture fixture(false);
    Editor editor(fixture);
    auto* banner = editor.child<QWidget>("accessBanner");
    QVERIFY(banner->isVisible());
    QStringList texts;
    // The labels are searched by text, so the message may sit in any label of the banner.
    for (const QLabel* label : banner->findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY(texts.contains(QStringLiteral("Wrenfold needs Accessibility access to expand snippets.")));

    QTest::mouseClick(editor.child<QPushButton>("openSettings"), Qt::LeftButton);
    QCOMPARE(fixture.platform.urlOpener.opened().size(), std::size_t{1});

    // The banner has to follow the state both ways while the window stays open.
    fixture.setHasInputAccess(true);
    QVERIFY(!banner->isVisible());
    fixture.setHasInputAccess(false);
    QVERIFY(banner->isVisible());
}

void EditorTest::placeholderHelpSaysWhenTheClipboardCannotBeRead()
{
    UiFixture fixture;
    Editor editor(fixture);
    const QString help = QStringLiteral("Placeholders: {date}  {time}  {year}  {clipboard}  {cursor}");
    const auto* placeholders = editor.child<QLabel>("placeholders");
    QCOMPARE(placeholders->text(), help);
    editor.view.setClipboardReadable(false);
    // The help line stays as it was and the note is added on a line of its own below it.
    QCOMPARE(placeholders->text(),
             help + QStringLiteral("\n{clipboard} inserts nothing here: on GNOME with Wayland "
                                   "no program in the background may read the clipboard."));
}

// Provides a main that creates the QApplication the widgets need. The generated file included
// below is required because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
