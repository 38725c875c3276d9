#pragma once

#include <QWidget>

#include <string>

class QAction;
class QTextEdit;
class QTextListFormat;
class QToolButton;

namespace wf {

// A text editor with a small toolbar for the formats a formatted snippet holds: bold, italic,
// underline, link, bulleted and numbered lists, headings and monospace, with Ctrl+B, Ctrl+I,
// Ctrl+U and Ctrl+K.
class FormattedTextEditor : public QWidget {
    Q_OBJECT
public:
    explicit FormattedTextEditor(QWidget* parent = nullptr);

    // The text in the HTML subset; empty when there is none.
    std::string html() const;
    // Shows this HTML, its undo history starting afresh.
    void setHtml(const std::string& html);
    void setPlainText(const std::string& text);
    QTextEdit* textEdit() const { return m_text; }

    // Makes the selection a link to this address, or with nothing selected puts the address in
    // as a link; an empty address takes the link away (from the word at the caret, unselected).
    // An address without a scheme is a web page, or mail when it holds an "@".
    void setLink(const QString& address);

signals:
    // The user changed the text or its formatting.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addFormatAction(const QString& name, const QString& text, const QString& tip);
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleMonospace();
    void toggleList(int style);
    void setHeading(int level);
    void askForLink();
    void showFormatsAtCaret();

    QTextEdit* m_text;
    QAction* m_bold;
    QAction* m_italic;
    QAction* m_underline;
    QAction* m_link;
    QAction* m_bullets;
    QAction* m_numbers;
    QAction* m_monospace;
    QToolButton* m_heading;
};

} // namespace wf
