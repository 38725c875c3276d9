#include "ui/FormattedTextEditor.h"

#include "ui/RichTextSubset.h"

#include <QAction>
#include <QEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace wf {

namespace {

// A heading's text shows larger, h1 the most, as Qt's own HTML reading makes it.
int sizeAdjustmentOf(int headingLevel)
{
    return headingLevel == 0 ? 0 : 4 - headingLevel;
}

QString addressWithScheme(const QString& typed)
{
    const QString address = typed.trimmed();
    if (address.isEmpty() || address.contains(QLatin1Char(':'))) {
        return address;
    }
    if (address.contains(QLatin1Char('@')) && !address.contains(QLatin1Char('/'))) {
        return QStringLiteral("mailto:") + address;
    }
    return QStringLiteral("https://") + address;
}

} // namespace

FormattedTextEditor::FormattedTextEditor(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("formatBar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(toolbar);
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("formattedContent"));
    m_text->setAcceptRichText(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->installEventFilter(this);
    column->addWidget(m_text, 1);

    m_bold = addFormatAction(QStringLiteral("bold"), QStringLiteral("B"), QStringLiteral("Bold (Ctrl+B)"));
    m_italic =
        addFormatAction(QStringLiteral("italic"), QStringLiteral("I"), QStringLiteral("Italic (Ctrl+I)"));
    m_underline = addFormatAction(QStringLiteral("underline"), QStringLiteral("U"),
                                  QStringLiteral("Underline (Ctrl+U)"));
    m_monospace =
        addFormatAction(QStringLiteral("monospace"), QStringLiteral("Mono"), QStringLiteral("Monospace"));
    m_link = addFormatAction(QStringLiteral("link"), QStringLiteral("Link"), QStringLiteral("Link (Ctrl+K)"));
    m_link->setCheckable(false);
    m_bullets = addFormatAction(QStringLiteral("bullets"), QStringLiteral("\u2022 List"),
                                QStringLiteral("Bulleted list"));
    m_numbers = addFormatAction(QStringLiteral("numbers"), QStringLiteral("1. List"),
                                QStringLiteral("Numbered list"));
    {
        QFont bold = font();
        bold.setBold(true);
        m_bold->setFont(bold);
        QFont italic = font();
        italic.setItalic(true);
        m_italic->setFont(italic);
        QFont underline = font();
        underline.setUnderline(true);
        m_underline->setFont(underline);
    }
    for (QAction* action : {m_bold, m_italic, m_underline, m_monospace, m_link, m_bullets, m_numbers}) {
        toolbar->addAction(action);
    }

    m_heading = new QToolButton(toolbar);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setText(QStringLiteral("Heading"));
    m_heading->setToolTip(QStringLiteral("Heading"));
    m_heading->setPopupMode(QToolButton::InstantPopup);
    auto* levels = new QMenu(m_heading);
    for (int level = 1; level <= 3; ++level) {
        QAction* action = levels->addAction(QStringLiteral("Heading %1").arg(level));
        action->setObjectName(QStringLiteral("heading%1").arg(level));
        connect(action, &QAction::triggered, this, [this, level] { setHeading(level); });
    }
    QAction* body = levels->addAction(QStringLiteral("Normal text"));
    body->setObjectName(QStringLiteral("heading0"));
    connect(body, &QAction::triggered, this, [this] { setHeading(0); });
    m_heading->setMenu(levels);
    toolbar->addWidget(m_heading);

    connect(m_bold, &QAction::triggered, this, &FormattedTextEditor::toggleBold);
    connect(m_italic, &QAction::triggered, this, &FormattedTextEditor::toggleItalic);
    connect(m_underline, &QAction::triggered, this, &FormattedTextEditor::toggleUnderline);
    connect(m_monospace, &QAction::triggered, this, &FormattedTextEditor::toggleMonospace);
    connect(m_link, &QAction::triggered, this, &FormattedTextEditor::askForLink);
    connect(m_bullets, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDisc); });
    connect(m_numbers, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDecimal); });
    connect(m_text, &QTextEdit::currentCharFormatChanged, this, &FormattedTextEditor::showFormatsAtCaret);
    connect(m_text, &QTextEdit::cursorPositionChanged, this, &FormattedTextEditor::showFormatsAtCaret);
    // Formatting alone changes the contents too: both are followed.
    connect(m_text->document(), &QTextDocument::contentsChanged, this, &FormattedTextEditor::changed);
}

QAction* FormattedTextEditor::addFormatAction(const QString& name, const QString& text, const QString& tip)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setCheckable(true);
    return action;
}

std::string FormattedTextEditor::html() const
{
    return RichTextSubset::htmlOf(*m_text->document());
}

void FormattedTextEditor::setHtml(const std::string& html)
{
    const QSignalBlocker quiet(m_text->document());
    RichTextSubset::load(*m_text->document(), html);
    showFormatsAtCaret();
}

void FormattedTextEditor::setPlainText(const std::string& text)
{
    const QSignalBlocker quiet(m_text->document());
    m_text->setPlainText(QString::fromStdString(text));
    showFormatsAtCaret();
}

bool FormattedTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_text ||
        (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::ControlModifier) {
        return QWidget::eventFilter(watched, event);
    }
    QAction* action = nullptr;
    switch (key->key()) {
    case Qt::Key_B:
        action = m_bold;
        break;
    case Qt::Key_I:
        action = m_italic;
        break;
    case Qt::Key_U:
        action = m_underline;
        break;
    // Ours before the editor's own Ctrl+K (delete to the end of the line).
    case Qt::Key_K:
        action = m_link;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    action->trigger();
    return true;
}

void FormattedTextEditor::toggleBold()
{
    QTextCharFormat format;
    format.setFontWeight(m_text->currentCharFormat().fontWeight() >= QFont::DemiBold ? QFont::Normal
                                                                                     : QFont::Bold);
    m_text->mergeCurrentCharFormat(format);
    showFormatsAtCaret();
}

void FormattedTextEditor::toggleItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!m_text->currentCharFormat().fontItalic());
    m_text->mergeCurrentCharFormat(format);
    showFormatsAtCaret();
}

void FormattedTextEditor::toggleUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(!m_text->currentCharFormat().fontUnderline());
    m_text->mergeCurrentCharFormat(format);
    showFormatsAtCaret();
}

void FormattedTextEditor::toggleMonospace()
{
    const bool on = !RichTextSubset::isMonospace(m_text->currentCharFormat());
    QTextCharFormat format;
    format.setFontFixedPitch(on);
    format.setFontFamilies(
        QStringList{on ? QStringLiteral("monospace") : m_text->document()->defaultFont().family()});
    m_text->mergeCurrentCharFormat(format);
    showFormatsAtCaret();
}

void FormattedTextEditor::toggleList(int style)
{
    QTextCursor cursor = m_text->textCursor();
    cursor.beginEditBlock();
    QTextList* list = cursor.currentList();
    if (list != nullptr && list->format().style() == style) {
        // Pressed again: the selected items become paragraphs.
        QTextDocument* document = m_text->document();
        const QTextBlock last = document->findBlock(cursor.selectionEnd());
        for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            if (QTextList* in = block.textList()) {
                in->remove(block);
                QTextBlockFormat format = block.blockFormat();
                format.setIndent(0);
                QTextCursor(block).setBlockFormat(format);
            }
            if (block == last) {
                break;
            }
        }
    } else if (list != nullptr) {
        QTextListFormat format = list->format();
        format.setStyle(static_cast<QTextListFormat::Style>(style));
        list->setFormat(format);
    } else {
        QTextListFormat format;
        format.setStyle(static_cast<QTextListFormat::Style>(style));
        cursor.createList(format);
    }
    cursor.endEditBlock();
    showFormatsAtCaret();
}

void FormattedTextEditor::setHeading(int level)
{
    QTextCursor cursor = m_text->textCursor();
    QTextDocument* document = m_text->document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    cursor.beginEditBlock();
    QTextBlockFormat block;
    block.setHeadingLevel(level);
    cursor.mergeBlockFormat(block);
    QTextCharFormat characters;
    characters.setProperty(QTextFormat::FontSizeAdjustment, sizeAdjustmentOf(level));
    characters.setFontWeight(level == 0 ? QFont::Normal : QFont::Bold);
    QTextCursor whole(document);
    whole.setPosition(first.position());
    whole.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    whole.mergeCharFormat(characters);
    cursor.mergeBlockCharFormat(characters);
    cursor.endEditBlock();
    m_text->mergeCurrentCharFormat(characters);
}

void FormattedTextEditor::askForLink()
{
    bool given = false;
    const QString address =
        QInputDialog::getText(this, QStringLiteral("Link"),
                              QStringLiteral("Address (a web page or an e-mail address; empty for none):"),
                              QLineEdit::Normal, m_text->currentCharFormat().anchorHref(), &given);
    if (given) {
        setLink(address);
    }
}

void FormattedTextEditor::setLink(const QString& typed)
{
    const QString address = addressWithScheme(typed);
    QTextCursor cursor = m_text->textCursor();
    QTextCharFormat format;
    format.setAnchor(!address.isEmpty());
    format.setAnchorHref(address);
    format.setFontUnderline(!address.isEmpty());
    format.setForeground(address.isEmpty() ? palette().text() : palette().link());
    if (!cursor.hasSelection() && !address.isEmpty()) {
        // Nothing selected: the address itself becomes the link's text.
        QTextCharFormat inserted = m_text->currentCharFormat();
        inserted.merge(format);
        cursor.insertText(typed.trimmed(), inserted);
        return;
    }
    if (!cursor.hasSelection()) {
        cursor.select(QTextCursor::WordUnderCursor);
    }
    cursor.mergeCharFormat(format);
}

void FormattedTextEditor::showFormatsAtCaret()
{
    const QTextCharFormat format = m_text->currentCharFormat();
    const QTextList* list = m_text->textCursor().currentList();
    const auto show = [](QAction* action, bool on) {
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    };
    show(m_bold, format.fontWeight() >= QFont::DemiBold);
    show(m_italic, format.fontItalic());
    show(m_underline, format.fontUnderline() && !format.isAnchor());
    show(m_monospace, RichTextSubset::isMonospace(format));
    show(m_bullets, list != nullptr && list->format().style() == QTextListFormat::ListDisc);
    show(m_numbers, list != nullptr && list->format().style() == QTextListFormat::ListDecimal);
}

} // namespace wf
