/*
 * Follows a snippet's matchCase flag from the check box through the store to the file, into the
 * clash note, and into the fill-in preview. The first two tests click in a shown editor, where the
 * same form widgets serve whichever snippet is selected, so select() has to come before a widget
 * is read or clicked. The third gives a request straight to a FillInForm.
 */
#include "ShownEditor.h"
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/FillInForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QtTest>

#include <variant>
#include <vector>

using wf::ShownEditor;
using wf::UiFixture;

namespace {

// The comparison is case-sensitive, so ".ty" and ".Ty" are different rows. False means that no row
// has the abbreviation and nothing was clicked.
bool select(const ShownEditor& editor, const QString& abbreviation)
{
    auto* list = editor.child<QListView>("snippetList");
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QModelIndex row = list->model()->index(r, 0);
        if (row.data().toString() == abbreviation) {
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
            return true;
        }
    }
    return false;
}

} // namespace

// The snippet form's "Match the case I type" and what it does to the clash note.
class CaseRuleTest : public QObject {
    Q_OBJECT
private slots:
    void theBoxIsSavedWithTheSnippetAndFollowsIt();
    void theClashNoteCountsEachSpelling();
    void aFormTypedInCapitalsPreviewsInCapitals();
};

void CaseRuleTest::theBoxIsSavedWithTheSnippetAndFollowsIt()
{
    UiFixture fixture(true,
                      std::vector{UiFixture::snippet(".ty", "thank you"), UiFixture::snippet(".x", "x")});
    ShownEditor editor(fixture);
    QVERIFY(select(editor, QStringLiteral(".ty")));
    auto* box = editor.child<QCheckBox>("matchCase");
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QStringLiteral("Match the case I type"));
    QVERIFY(!box->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(fixture.store().snippets()[0].matchCase);
    fixture.platform.mainQueue.advance(wf::SnippetStore::kSaveDelaySeconds);
    fixture.store().waitForWrites();
    const auto onDisk = wf::SnippetCodec::decodeList(UiFixture::readFile(fixture.snippetsFile()));
    const auto* saved = std::get_if<std::vector<wf::Snippet>>(&onDisk);
    QVERIFY(saved != nullptr && saved->size() == 2);
    QVERIFY((*saved)[0].matchCase);
    // The neighbour must stay unmarked, which shows that the flag is saved per snippet.
    QVERIFY(!(*saved)[1].matchCase);

    // Another snippet shows its own; changed elsewhere, the box follows and writes nothing back.
    QVERIFY(select(editor, QStringLiteral(".x")));
    QVERIFY(!box->isChecked());
    QVERIFY(select(editor, QStringLiteral(".ty")));
    QVERIFY(box->isChecked());
    wf::Snippet elsewhere = fixture.store().snippets()[0];
    elsewhere.matchCase = false;
    fixture.store().replaceSnippet(elsewhere);
    QVERIFY(!box->isChecked());
    // Setting the box from code must not count as a click, or it would write back to the store.
    QVERIFY(!fixture.store().snippets()[0].matchCase);
}

void CaseRuleTest::theClashNoteCountsEachSpelling()
{
    UiFixture fixture(true,
                      std::vector{UiFixture::snippet(".ty", "thank you"), UiFixture::snippet(".Ty", "Ty"),
                                  UiFixture::snippet(".TYPE", "type")});
    ShownEditor editor(fixture);
    QVERIFY(select(editor, QStringLiteral(".ty")));
    auto* row = editor.child<QWidget>("conflictRow");
    // Unmarked abbreviations are compared exactly as written, so these three do not clash although
    // they differ only in case and length.
    QVERIFY(row->isHidden());

    // Marked, ".ty" is also typed as ".Ty" and ".TY", which the other two begin with or are.
    auto* box = editor.child<QCheckBox>("matchCase");
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!row->isHidden());
    QCOMPARE(editor.child<QLabel>("conflictText")->text(),
             QStringLiteral("Clashes with .Ty, .TYPE \u2014 the shorter one fires first."));

    // The other way round: the plain ".Ty" clashes with a marked snippet's spelling.
    QVERIFY(select(editor, QStringLiteral(".Ty")));
    QVERIFY(!row->isHidden());
    // ".TYPE" is missing here because ".Ty" is still unmarked, and ".TYPE" does not begin with it
    // when case counts.
    QCOMPARE(editor.child<QLabel>("conflictText")->text(),
             QStringLiteral("Clashes with .ty \u2014 the shorter one fires first."));

    // The box now stands for ".Ty", so this marks it; the click after the next selection unmarks
    // ".ty". The note then goes away, because a marked ".Ty" is not also typed as ".ty".
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(select(editor, QStringLiteral(".ty")));
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(row->isHidden());
}

void CaseRuleTest::aFormTypedInCapitalsPreviewsInCapitals()
{
    // "sam" is the field's default and no answer is given below, so it is what the preview fills
    // in.
    wf::Snippet dear = UiFixture::snippet(".dr", "dear {input:Name=sam}, {clipboard}");
    dear.matchCase = true;
    UiFixture fixture(true, std::vector{dear});
    const wf::Snippet& stored = fixture.store().snippets()[0];
    wf::FillInForm form;
    form.present(wf::FillInRequest{stored, fixture.controller->fillInOf(stored), 3,
                                   wf::text::CaseMapping::Form::capitals},
                 {}, std::nullopt);
    // The fixed text and the default are both put in capitals, while the words standing for the
    // clipboard appear unchanged.
    QCOMPARE(form.previewText(),
             QStringLiteral("DEAR SAM, ") + QLatin1String(wf::FillInForm::kClipboardInPreview));
}

QTEST_MAIN(CaseRuleTest)
#include "CaseRuleTest.moc"
