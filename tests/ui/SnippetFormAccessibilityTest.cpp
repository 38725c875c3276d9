/*
 * Changes the snippet form's controls through Qt's accessibility interfaces and follows each
 * change from the store to the file on disk and back to the text a screen reader gets. One
 * data-driven test does it all: a row names the control, the route and the text expected, change()
 * performs the route, and storedField() picks the matching field from a snippet. The last part
 * goes the other way, replacing the snippet in the store and checking that the form shows it after
 * a single change notification.
 */
#include "UiFixture.h"
#include "model/SnippetCodec.h"
#include "ui/EditorView.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

#include <variant>
#include <vector>

using wf::UiFixture;

namespace {

// How a screen reader changes a control: one of its accessibility interfaces, called as it would.
enum class Route { setValue, insertText, deleteText, replaceText, toggleAction };

// What the stored snippet must then hold, as text ("false" and "true" for the box).
std::string storedField(const wf::Snippet& snippet, const QString& control)
{
    if (control == QLatin1String("abbreviation")) {
        return snippet.abbreviation;
    }
    if (control == QLatin1String("label")) {
        return snippet.label;
    }
    if (control == QLatin1String("content")) {
        return snippet.content;
    }
    // "enabled" has no test of its own: each name other than the three above ends here, so a
    // misspelt control name would be compared with this flag.
    return snippet.enabled ? "true" : "false";
}

// Offsets count characters and end is exclusive. setValue uses neither, insertText uses start
// alone, and toggleAction ignores the text as well. The control must offer the interface its route
// calls.
void change(QAccessibleInterface& control, Route route, int start, int end, const QString& text)
{
    switch (route) {
    case Route::setValue:
        control.setText(QAccessible::Value, text);
        break;
    case Route::insertText:
        control.editableTextInterface()->insertText(start, text);
        break;
    case Route::deleteText:
        control.editableTextInterface()->deleteText(start, end);
        break;
    case Route::replaceText:
        control.editableTextInterface()->replaceText(start, end, text);
        break;
    case Route::toggleAction:
        control.actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
}

} // namespace

// Route has to be known to QVariant before the columns and QFETCH use it, and the macro must stand
// outside any namespace.
Q_DECLARE_METATYPE(Route)

// The snippet form changed the way assistive technology changes it, not by keys or clicks.
class SnippetFormAccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void aChangeThroughAccessibilityIsSaved_data();
    void aChangeThroughAccessibilityIsSaved();
};

void SnippetFormAccessibilityTest::aChangeThroughAccessibilityIsSaved_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // The first sample snippet: ".seo", labelled "SEO services pitch", enabled.
    QTest::newRow("abbreviation set") << "abbreviation" << Route::setValue << 0 << 0 << ".sig"
                                      << ".sig";
    // Offset 1 is just after the dot, so "." + "ab" + "seo" gives ".abseo".
    QTest::newRow("abbreviation insert") << "abbreviation" << Route::insertText << 1 << 0 << "ab"
                                         << ".abseo";
    QTest::newRow("abbreviation delete") << "abbreviation" << Route::deleteText << 0 << 1 << ""
                                         << "seo";
    QTest::newRow("abbreviation replace") << "abbreviation" << Route::replaceText << 1 << 4 << "x"
                                          << ".x";
    QTest::newRow("label set") << "label" << Route::setValue << 0 << 0 << "Signature"
                               << "Signature";
    QTest::newRow("label insert") << "label" << Route::insertText << 0 << 0 << "Web: "
                                  << "Web: SEO services pitch";
    QTest::newRow("content set") << "content" << Route::setValue << 0 << 0 << "Kind regards"
                                 << "Kind regards";
    QTest::newRow("enabled toggled") << "enabled" << Route::toggleAction << 0 << 0 << ""
                                     << "false";
}

void SnippetFormAccessibilityTest::aChangeThroughAccessibilityIsSaved()
{
    QFETCH(QString, control);
    QFETCH(Route, route);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, stored);

    UiFixture fixture;
    wf::EditorView editor(*fixture.controller, *fixture.settingsOpener);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* list = editor.findChild<QListView*>(QStringLiteral("snippetList"));
    // Picks the first sample, which fills the form; the check on ".seo" proves it, as the offsets
    // in the rows count from that text.
    list->setCurrentIndex(list->model()->index(0, 0));
    QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("abbreviation"))->text(), QStringLiteral(".seo"));

    auto* widget = editor.findChild<QWidget*>(control);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    change(*accessible, route, start, end, text);

    // Checked before the queue moves: the store must hold the change at once, not after the save
    // delay.
    QCOMPARE(QString::fromStdString(storedField(fixture.store().snippets().front(), control)), stored);
    // Moves simulated time to the moment the save is due, then waits for the write so that the
    // file is complete when read.
    fixture.platform.mainQueue.advance(wf::SnippetStore::kSaveDelaySeconds);
    fixture.store().waitForWrites();
    const auto onDisk = wf::SnippetCodec::decodeList(UiFixture::readFile(fixture.snippetsFile()));
    const auto* saved = std::get_if<std::vector<wf::Snippet>>(&onDisk);
    QVERIFY(saved != nullptr && !saved->empty());
    QCOMPARE(QString::fromStdString(storedField(saved->front(), control)), stored);
    // The form shows what was stored, and the screen reader reads it back.
    if (route == Route::toggleAction) {
        QCOMPARE(accessible->state().checked, false);
    } else {
        QCOMPARE(accessible->text(QAccessible::Value), stored);
    }

    // Changed elsewhere (an outside edit, an import): the form follows and writes nothing back.
    int changes = 0;
    const auto counting = fixture.store().snippetsChanged().subscribe([&changes] { ++changes; });
    wf::Snippet elsewhere = fixture.store().snippets().front();
    elsewhere.abbreviation = ".other";
    elsewhere.label = "Other";
    elsewhere.content = "Other text";
    // Flipped so that it differs from the stored value in the toggle row (false to true) and in
    // the others (true to false).
    elsewhere.enabled = !elsewhere.enabled;
    fixture.store().replaceSnippet(elsewhere);
    // A form that wrote its refresh back to the store would raise a second notification and make
    // this 2.
    QCOMPARE(changes, 1);
    QVERIFY(fixture.store().snippets().front() == elsewhere);
    QCOMPARE(QString::fromStdString(storedField(elsewhere, control)),
             route == Route::toggleAction
                 ? QString::fromLatin1(accessible->state().checked ? "true" : "false")
                 : accessible->text(QAccessible::Value));
}

QTEST_MAIN(SnippetFormAccessibilityTest)
#include "SnippetFormAccessibilityTest.moc"
