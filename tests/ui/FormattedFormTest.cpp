/*
 * Checks how the snippet form edits formatted text and keeps a snippet's HTML and plain text in
 * step. Each test puts a snippet into a shown form, works its switch, shortcuts or toolbar
 * actions, and compares the snippet that the form last sent out. That snippet is displayed again
 * at once, so every step also checks that the form survives its own edit coming back. The
 * remaining tests cover stored HTML being shown without a write and the note about lost
 * formatting.
 */
#include "model/Snippet.h"
#include "text/HtmlSubset.h"
#include "ui/FormattedTextEditor.h"
#include "ui/SnippetDetail.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

// The form over one snippet, each edit shown again as the editor does through the store.
struct Form {
    // The form is really shown because the tests ask isVisible(), which is false for children of a
    // hidden window.
    explicit Form(const wf::Snippet& snippet)
    {
        detail.resize(600, 500);
        detail.show();
        // Connected before the first display, so a write caused by merely showing a snippet is
        // counted too. Displaying an edited snippet must not send out another edit, or this
        // handler would call itself without end.
        QObject::connect(&detail, &wf::SnippetDetail::edited, [this](const wf::Snippet& edited) {
            stored = edited;
            ++writes;
            detail.display(edited, {});
        });
        // Set before display, so that an edit sent during it would stay in stored instead of being
        // overwritten.
        stored = snippet;
        detail.display(snippet, {});
    }

    // Gives null if no child has both this type and this object name.
    template <typename T> T* child(const char* name) const
    {
        return detail.findChild<T*>(QString::fromLatin1(name));
    }
    QTextEdit* text() const { return child<QTextEdit>("formattedContent"); }
    QString html() const { return QString::fromStdString(stored.html); }
    QString content() const { return QString::fromStdString(stored.content); }
    void selectAll() const
    {
        text()->setFocus();
        text()->selectAll();
    }
    void trigger(const char* action) const
    {
        QAction* found = child<QAction>(action);
        // A failed check returns from this helper alone; the calling test is marked as failed but
        // runs on.
        QVERIFY2(found != nullptr, action);
        found->trigger();
    }

    wf::SnippetDetail detail;
    wf::Snippet stored;
    int writes = 0;
};

// The html member keeps its default, which the form shows as a plain snippet.
wf::Snippet plainSnippet(const std::string& content)
{
    return wf::Snippet{.abbreviation = ".f", .label = "", .content = content};
}

} // namespace

class FormattedFormTest : public QObject {
    Q_OBJECT
private slots:
    void theSwitchTurnsAPlainSnippetFormattedKeepingItsText();
    void shortcutsAndToolbarWriteTheSubset();
    void theLinkShortcutAsksForAnAddress();
    void storedFormattingShowsAndIsNotWrittenBack_data();
    void storedFormattingShowsAndIsNotWrittenBack();
    void turningItOffKeepsThePlainText();
    void theFormSaysWhenInputMethodsDropTheFormatting();
};

void FormattedFormTest::theSwitchTurnsAPlainSnippetFormattedKeepingItsText()
{
    Form form(plainSnippet("Hello world\n{cursor}"));
    QVERIFY(!form.child<QCheckBox>("formatted")->isChecked());
    QVERIFY(form.child<QPlainTextEdit>("content")->isVisible());
    QVERIFY(!form.child<wf::FormattedTextEditor>("formattedEditor")->isVisible());

    form.child<QCheckBox>("formatted")->click();
    // Each line becomes a paragraph of its own, and the cursor mark passes through as ordinary
    // text.
    QCOMPARE(form.html(), QStringLiteral("<p>Hello world</p><p>{cursor}</p>"));
    QCOMPARE(form.content(), QStringLiteral("Hello world\n{cursor}"));
    QVERIFY(form.child<QCheckBox>("formatted")->isChecked());
    QVERIFY(!form.child<QPlainTextEdit>("content")->isVisible());
    QVERIFY(form.child<wf::FormattedTextEditor>("formattedEditor")->isVisible());

    // An empty snippet switched on stays formatted while the user starts typing.
    Form empty(plainSnippet(""));
    // The edit comes straight back through display with no text in it, and that must not turn the
    // switch off again.
    empty.child<QCheckBox>("formatted")->click();
    QVERIFY(empty.child<QCheckBox>("formatted")->isChecked());
    QVERIFY(empty.text()->isVisible());
    QTest::keyClicks(empty.text(), "Hi");
    QCOMPARE(empty.html(), QStringLiteral("<p>Hi</p>"));
}

void FormattedFormTest::shortcutsAndToolbarWriteTheSubset()
{
    Form form(plainSnippet("Hello world"));
    form.child<QCheckBox>("formatted")->click();
    // Selected once for the whole test: each write displays the snippet again, so the later steps
    // work only if the selection outlives that.
    form.selectAll();
    QTest::keyClick(form.text(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(form.html(), QStringLiteral("<p><b>Hello world</b></p>"));
    QTest::keyClick(form.text(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(form.text(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(form.html(), QStringLiteral("<p><b><i><u>Hello world</u></i></b></p>"));
    QVERIFY(form.child<QAction>("bold")->isChecked());
    // Pressed again, off again.
    QTest::keyClick(form.text(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(form.text(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(form.text(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(form.html(), QStringLiteral("<p>Hello world</p>"));

    form.trigger("monospace");
    QCOMPARE(form.html(), QStringLiteral("<p><code>Hello world</code></p>"));
    // The second trigger takes the monospace off, so that the list starts from unformatted text.
    form.trigger("monospace");
    form.trigger("bullets");
    QCOMPARE(form.html(), QStringLiteral("<ul><li>Hello world</li></ul>"));
    // Changes the kind of the existing list instead of nesting a second one in it. The plain text
    // then carries the number as "1. ".
    form.trigger("numbers");
    QCOMPARE(form.html(), QStringLiteral("<ol><li>Hello world</li></ol>"));
    QCOMPARE(form.content(), QStringLiteral("1. Hello world"));
    // Triggered again, it takes the text out of the list; the number disappears from the plain
    // text as well, as the last check shows.
    form.trigger("numbers");
    form.trigger("heading2");
    QCOMPARE(form.html(), QStringLiteral("<h2>Hello world</h2>"));
    form.trigger("heading0");
    QCOMPARE(form.html(), QStringLiteral("<p>Hello world</p>"));
    QCOMPARE(form.content(), QStringLiteral("Hello world"));
}

void FormattedFormTest::theLinkShortcutAsksForAnAddress()
{
    Form form(plainSnippet("see the site"));
    form.child<QCheckBox>("formatted")->click();
    QTextCursor cursor = form.text()->textCursor();
    // "see " has four characters and the whole text twelve, so 4 to 12 selects "the site".
    cursor.setPosition(4);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    form.text()->setTextCursor(cursor);
    // Has to be called before the shortcut: the dialog is modal and the key press does not return
    // until it closes, so the timer answers from inside the dialog's own event loop. The address
    // is captured by value because the timer fires after this call has ended.
    const auto answer = [](const QString& address) {
        QTimer::singleShot(0, [address] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            dialog->setTextValue(address);
            dialog->accept();
        });
    };
    answer(QStringLiteral("example.org/a?b=1&c=2"));
    QTest::keyClick(form.text(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(form.html(),
             QStringLiteral("<p>see <a href=\"https://example.org/a?b=1&amp;c=2\">the site</a></p>"));
    QCOMPARE(form.content(), QStringLiteral("see the site"));
    // A script is no link: the subset keeps the text alone.
    answer(QStringLiteral("javascript:alert(1)"));
    QTest::keyClick(form.text(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(form.html(), QStringLiteral("<p>see the site</p>"));
}

// Each row must be spelled exactly as the editor writes it, since the result is compared as a
// string.
void FormattedFormTest::storedFormattingShowsAndIsNotWrittenBack_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("inline") << QStringLiteral(
        "<p><b>a</b> <i>b</i> <u>c</u> <code>d</code> <a href=\"mailto:sam@example.org\">e</a></p>");
    QTest::newRow("blocks") << QStringLiteral(
        "<h1>T</h1><h3>S</h3><ul><li>a</li><li>b</li></ul><ol><li>c</li></ol>");
    // Covers a line break inside a paragraph, an empty paragraph, and escaped characters that
    // would read as a tag if they were unescaped once too often.
    QTest::newRow("lines") << QStringLiteral("<p>one<br>two</p><p><br></p><p>{cursor} &amp; &lt;b&gt;</p>");
}

void FormattedFormTest::storedFormattingShowsAndIsNotWrittenBack()
{
    QFETCH(QString, html);
    // Derived from the HTML, so that the two halves of the snippet agree as in one the form has
    // written.
    wf::Snippet snippet = plainSnippet(wf::text::HtmlSubset::plainText(html.toStdString()));
    snippet.html = html.toStdString();
    Form form(snippet);
    QVERIFY(form.child<QCheckBox>("formatted")->isChecked());
    // Read from the editor itself; the stored copy would equal the row even if the editor had lost
    // something.
    QCOMPARE(QString::fromStdString(form.child<wf::FormattedTextEditor>("formattedEditor")->html()), html);
    QCOMPARE(form.writes, 0);
}

void FormattedFormTest::turningItOffKeepsThePlainText()
{
    wf::Snippet snippet = plainSnippet("Bold text");
    snippet.html = "<p><b>Bold</b> text</p>";
    Form form(snippet);
    form.child<QCheckBox>("formatted")->click();
    QCOMPARE(form.html(), QString());
    QCOMPARE(form.content(), QStringLiteral("Bold text"));
    QVERIFY(form.child<QPlainTextEdit>("content")->isVisible());
    QCOMPARE(form.child<QPlainTextEdit>("content")->toPlainText(), QStringLiteral("Bold text"));
    // Plain again, the shortcuts format nothing.
    form.child<QPlainTextEdit>("content")->selectAll();
    QTest::keyClick(form.child<QPlainTextEdit>("content"), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(form.html(), QString());
}

void FormattedFormTest::theFormSaysWhenInputMethodsDropTheFormatting()
{
    wf::Snippet snippet = plainSnippet("Bold");
    snippet.html = "<p><b>Bold</b></p>";
    Form form(snippet);
    auto* note = form.child<QLabel>("formattingNote");
    QVERIFY(!note->isVisible());
    // The note needs both conditions: formatting that is not carried and a formatted snippet.
    // Turning the switch off therefore hides it again.
    form.detail.setFormattingCarried(false);
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(QStringLiteral("plain text")));
    form.child<QCheckBox>("formatted")->click();
    QVERIFY(!note->isVisible());
}

QTEST_MAIN(FormattedFormTest)
#include "FormattedFormTest.moc"
