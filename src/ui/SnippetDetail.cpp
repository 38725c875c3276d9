/*
 * Builds the form for one snippet and keeps the controls and a copy of that snippet, m_snippet, in
 * step. A change by the user copies m_snippet, alters the fields concerned and goes through
 * write(), which stores the copy and emits edited(). In the other direction display() takes a
 * snippet from outside and touches only the controls that differ, with their signals blocked where
 * a signal would write back. The plain and the formatted editor share one place in the form, and
 * showFormattedEditor() decides which is seen. Problems in the content are worked out again from
 * m_snippet after each change of content, snippet or lookup.
 */
#include "ui/SnippetDetail.h"

#include "engine/Template.h"
#include "text/HtmlSubset.h"
#include "ui/FormattedTextEditor.h"
#include "ui/SymbolImage.h"
#include "ui/Typography.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace wf {

namespace {

QString placeholderHelp(bool clipboardReadable)
{
    // The help text is taken by pointer and length, so it needs no terminating zero.
    QString help = QStringLiteral("Placeholders: ") +
                   QString::fromUtf8(Template::help.data(), static_cast<qsizetype>(Template::help.size()));
    if (!clipboardReadable) {
        help += QStringLiteral("\n{clipboard} inserts nothing here: on GNOME with Wayland no program in the "
                               "background may read the clipboard.");
    }
    return help;
}

// Beyond the five: one example of each.
const QString kMorePlaceholders =
    QStringLiteral("Any date: {date:EEEE d MMMM}  {date+7d}  {time+90m:HH:mm}\n"
                   "Asked for in a form: {input:Name=Sam}  {text:Notes}  {choice:Size=S|M|L}  "
                   "{optional:P.S.}\u2026{/optional}\n"
                   "Another snippet: {snippet:.sig}    A brace: {brace}");

const QString kFormattingNote =
    QStringLiteral("Input methods insert plain text: this snippet goes in without its formatting.");

constexpr int kContentMinimumHeightPixels = 220;
constexpr int kSectionMarginPixels = 12;
constexpr int kSectionSpacingPixels = 14;
constexpr int kFormMarginPixels = 12;
constexpr int kConflictImagePixels = 16;

QFrame* makeSection(QWidget* parent)
{
    auto* section = new QFrame(parent);
    section->setObjectName(QStringLiteral("formSection"));
    return section;
}

QLabel* makePlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // User data is shown verbatim: never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Works on a copy of the widget's present palette and replaces one role, so the other roles keep
// their colours.
void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Line breaks as the editor shows them: a carriage return would become a paragraph of its own.
QString shownContent(const std::string& content)
{
    QString text = QString::fromStdString(content);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The text as typed; toPlainText() would turn no-break spaces into plain ones.
QString typedContent(const QPlainTextEdit* editor)
{
    // A block's text comes without its paragraph end, so the join puts one newline between blocks
    // and none after the last: blocks "a" and "b" give "a\nb", and an empty last block gives the
    // trailing newline of "a\n".
    QStringList lines;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        lines.append(block.text());
    }
    QString text = lines.join(QLatin1Char('\n'));
    // A soft line break stays inside its block as U+2028; it is stored as an ordinary newline.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Expects at least one clash, as display() ensures: an empty list would leave the sentence without
// a name. Two entries ".a" and ".b" read as "Clashes with .a, .b".
QString conflictText(const std::vector<std::string>& conflicts)
{
    QStringList names;
    for (const std::string& abbreviation : conflicts) {
        names.append(QString::fromStdString(abbreviation));
    }
    return QStringLiteral("Clashes with ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" \u2014 the shorter one fires first.");
}

} // namespace

SnippetDetail::SnippetDetail(QWidget* parent) : QScrollArea(parent)
{
    // Lets the form follow the width of the scroll area; without it the form would stay at its own
    // size hint and the wrapped labels would not use the room there is.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("snippetForm"));
    // The rule names the object, not just the class: QLabel and QPlainTextEdit derive from QFrame
    // too and would otherwise get the border and rounded corners. makeSection() sets the matching
    // name, so the two have to change together.
    form->setStyleSheet(QStringLiteral("QFrame#formSection { background-color: palette(base);"
                                       " border: 1px solid palette(midlight); border-radius: 8px; }"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(kFormMarginPixels, kFormMarginPixels, kFormMarginPixels, kFormMarginPixels);
    column->setSpacing(0);

    QFrame* first = makeSection(form);
    m_firstSection = new QFormLayout(first);
    m_firstSection->setContentsMargins(kSectionMarginPixels, kSectionMarginPixels, kSectionMarginPixels,
                                       kSectionMarginPixels);
    // Stretches the line edits over the whole width. The check boxes below opt out with a fixed
    // size policy, which also keeps their clickable area as small as the box and its text.
    m_firstSection->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_firstSection->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_abbreviation = new QLineEdit(first);
    m_abbreviation->setObjectName(QStringLiteral("abbreviation"));
    m_abbreviation->setPlaceholderText(QStringLiteral(".seo"));
    m_abbreviation->setFont(Typography::monospaced(font()));
    m_firstSection->addRow(QStringLiteral("Abbreviation"), m_abbreviation);

    m_label = new QLineEdit(first);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setPlaceholderText(QStringLiteral("What is this for?"));
    m_firstSection->addRow(QStringLiteral("Label"), m_label);

    m_enabled = new QCheckBox(first);
    m_enabled->setObjectName(QStringLiteral("enabled"));
    m_enabled->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_firstSection->addRow(QStringLiteral("Enabled"), m_enabled);

    m_matchCase = new QCheckBox(QStringLiteral("Match the case I type"), first);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_matchCase->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_matchCase->setToolTip(QStringLiteral("Typed with a capital first letter, the text starts with a "
                                           "capital; typed in capitals, the text is in capitals."));
    m_firstSection->addRow(QString(), m_matchCase);

    m_conflictRow = new QWidget(first);
    m_conflictRow->setObjectName(QStringLiteral("conflictRow"));
    auto* conflictLayout = new QHBoxLayout(m_conflictRow);
    conflictLayout->setContentsMargins(0, 0, 0, 0);
    m_conflictImage = new QLabel(m_conflictRow);
    // Keeps the sign beside the first line when the warning wraps over several.
    m_conflictImage->setAlignment(Qt::AlignTop);
    m_conflictText = makePlainLabel(QString(), m_conflictRow);
    m_conflictText->setObjectName(QStringLiteral("conflictText"));
    m_conflictText->setWordWrap(true);
    conflictLayout->addWidget(m_conflictImage);
    conflictLayout->addWidget(m_conflictText, 1);
    m_firstSection->addRow(m_conflictRow);
    // Hidden as a row of the layout rather than as a widget, so no spacing is left behind.
    // display() shows it when there are clashes.
    m_firstSection->setRowVisible(m_conflictRow, false);
    column->addWidget(first);
    column->addSpacing(kSectionSpacingPixels);

    auto* header = makePlainLabel(QStringLiteral("Expands to"), form);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    header->setContentsMargins(kSectionMarginPixels, 0, 0, 4);
    m_formatted = new QCheckBox(QStringLiteral("Formatted"), form);
    m_formatted->setObjectName(QStringLiteral("formatted"));
    m_formatted->setToolTip(QStringLiteral("Bold, italic, links, lists and headings, for the applications "
                                           "that take formatted text; the others get the plain text."));
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header);
    headerRow->addStretch(1);
    headerRow->addWidget(m_formatted);
    column->addLayout(headerRow);

    QFrame* second = makeSection(form);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->setContentsMargins(kSectionMarginPixels / 2, kSectionMarginPixels / 2,
                                     kSectionMarginPixels / 2, kSectionMarginPixels / 2);
    m_content = new QPlainTextEdit(second);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setMinimumHeight(kContentMinimumHeightPixels);
    m_content->setFrameShape(QFrame::NoFrame);
    secondLayout->addWidget(m_content);
    m_formattedEditor = new FormattedTextEditor(second);
    m_formattedEditor->setObjectName(QStringLiteral("formattedEditor"));
    m_formattedEditor->setMinimumHeight(kContentMinimumHeightPixels);
    // Starts hidden to match the unticked box; both editors lie in the same layout, and showing
    // both would split the section between them.
    m_formattedEditor->setVisible(false);
    secondLayout->addWidget(m_formattedEditor);
    // The only stretch in the column: spare height goes to the text being edited, not to the gaps
    // between sections.
    column->addWidget(second, 1);

    m_formattingNote = makePlainLabel(kFormattingNote, form);
    m_formattingNote->setObjectName(QStringLiteral("formattingNote"));
    m_formattingNote->setWordWrap(true);
    m_formattingNote->setContentsMargins(kSectionMarginPixels, 4, 0, 0);
    m_formattingNote->setVisible(false);
    column->addWidget(m_formattingNote);

    m_templateProblems = makePlainLabel(QString(), form);
    m_templateProblems->setObjectName(QStringLiteral("templateProblems"));
    m_templateProblems->setWordWrap(true);
    m_templateProblems->setContentsMargins(kSectionMarginPixels, 4, 0, 0);
    m_templateProblems->setVisible(false);
    column->addWidget(m_templateProblems);

    // Assumes a readable clipboard until setClipboardReadable() says otherwise.
    m_placeholders = makePlainLabel(placeholderHelp(true), form);
    m_placeholders->setObjectName(QStringLiteral("placeholders"));
    m_placeholders->setFont(Typography::caption(font()));
    m_placeholders->setContentsMargins(kSectionMarginPixels, 4, 0, 0);
    column->addWidget(m_placeholders);
    m_morePlaceholders = makePlainLabel(kMorePlaceholders, form);
    m_morePlaceholders->setObjectName(QStringLiteral("morePlaceholders"));
    m_morePlaceholders->setFont(Typography::caption(font()));
    m_morePlaceholders->setContentsMargins(kSectionMarginPixels, 2, 0, 0);
    column->addWidget(m_morePlaceholders);
    column->addSpacing(kSectionSpacingPixels);

    QFrame* third = makeSection(form);
    auto* thirdLayout = new QHBoxLayout(third);
    thirdLayout->setContentsMargins(kSectionMarginPixels, kSectionMarginPixels / 2, kSectionMarginPixels / 2,
                                    kSectionMarginPixels / 2);
    m_useCount = makePlainLabel(QString(), third);
    m_useCount->setObjectName(QStringLiteral("useCount"));
    auto* deleteButton = new QPushButton(QStringLiteral("Delete snippet"), third);
    deleteButton->setObjectName(QStringLiteral("deleteSnippet"));
    // In a dialog an auto-default button can be pressed by Enter from another field, which must
    // not happen with a deletion.
    deleteButton->setAutoDefault(false);
    // Kept as a plain QWidget because later only its palette is needed; the local pointer still
    // has the button type for the connection below.
    m_deleteButton = deleteButton;
    thirdLayout->addWidget(m_useCount, 0, Qt::AlignVCenter);
    thirdLayout->addStretch(1);
    thirdLayout->addWidget(deleteButton, 0, Qt::AlignVCenter);
    column->addWidget(third);

    setWidget(form);
    // Has to come after the widgets are made, since it goes through the member pointers of the
    // labels, the image and the delete button.
    applyColours();

    // The controls' state, not keys and clicks, is followed: a screen reader changes it directly.
    // display() blocks these signals, so only the user's changes are written.
    connect(m_abbreviation, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Starts from the whole last known snippet, so the fields this control does not show, such
        // as the id and the use count, go out unchanged. The other handlers follow the same
        // pattern.
        Snippet edited = m_snippet;
        edited.abbreviation = text.toStdString();
        write(std::move(edited));
    });
    connect(m_label, &QLineEdit::textChanged, this, [this](const QString& text) {
        Snippet edited = m_snippet;
        edited.label = text.toStdString();
        write(std::move(edited));
    });
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool checked) {
        Snippet edited = m_snippet;
        edited.enabled = checked;
        write(std::move(edited));
    });
    connect(m_matchCase, &QCheckBox::toggled, this, [this](bool checked) {
        Snippet edited = m_snippet;
        edited.matchCase = checked;
        write(std::move(edited));
    });
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
        Snippet edited = m_snippet;
        edited.content = typedContent(m_content).toStdString();
        write(std::move(edited));
        // After write(), because the check reads m_snippet and not the editor. If a receiver of
        // edited() has called display() meanwhile, it is the redrawn value that is checked.
        showTemplateProblems();
    });
    connect(m_formatted, &QCheckBox::toggled, this, [this](bool formatted) {
        // The plain text stays as it is either way: on, it is what the formatting starts from.
        Snippet edited = m_snippet;
        // Set before write(): a receiver may call display() straight away, and for a snippet
        // without any html this id is the only thing that keeps the box ticked. Unticking forgets
        // it, or display() would tick the box again.
        m_formattingChosenFor = formatted ? std::optional(m_snippet.id) : std::nullopt;
        if (formatted) {
            // The formatted editor may still hold the text of an earlier snippet, so it is filled
            // from the current content before its html is read.
            m_formattedEditor->setPlainText(edited.content);
            edited.html = m_formattedEditor->html();
        } else {
            // An empty html is what marks a snippet as plain, so the formatting is dropped here
            // and is not kept for a later tick.
            edited.html.clear();
        }
        // Switches the editors without waiting for a redraw, so the form is right even when nobody
        // answers edited().
        showFormattedEditor(formatted);
        write(std::move(edited));
    });
    connect(m_formattedEditor, &FormattedTextEditor::changed, this, [this] {
        Snippet edited = m_snippet;
        edited.html = m_formattedEditor->html();
        // The plain text is derived anew from the html at each change, so the two forms of the
        // snippet cannot drift apart while the formatted editor is in use.
        edited.content = text::HtmlSubset::plainText(edited.html);
        write(std::move(edited));
        showTemplateProblems();
    });
    connect(deleteButton, &QPushButton::clicked, this, &SnippetDetail::deleteRequested);
}

// The single way out for the user's changes. m_snippet is replaced before the signal goes out, so
// a receiver that asks snippet() gets the new value, and a second change made before any redraw
// builds on the first.
void SnippetDetail::write(Snippet value)
{
    m_snippet = std::move(value);
    emit edited(m_snippet);
}

void SnippetDetail::display(const Snippet& snippet, const std::vector<std::string>& conflicts)
{
    // Taken over first and without a comparison: even when no control differs, the next edit has
    // to start from the stored values, for instance a use count that has risen since.
    m_snippet = snippet;

    const QString abbreviation = QString::fromStdString(snippet.abbreviation);
    // Setting the text of a line edit moves the cursor to the end and clears the undo history.
    // After the user's own typing the stored value normally equals what is shown, and the control
    // is left alone.
    if (m_abbreviation->text() != abbreviation) {
        // The blocker lasts to the end of this if. Without it setText() would run the change
        // handler and report the displayed value as an edit.
        const QSignalBlocker quiet(m_abbreviation);
        m_abbreviation->setText(abbreviation);
    }
    const QString label = QString::fromStdString(snippet.label);
    if (m_label->text() != label) {
        const QSignalBlocker quiet(m_label);
        m_label->setText(label);
    }
    if (m_enabled->isChecked() != snippet.enabled) {
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(snippet.enabled);
    }
    if (m_matchCase->isChecked() != snippet.matchCase) {
        const QSignalBlocker quiet(m_matchCase);
        m_matchCase->setChecked(snippet.matchCase);
    }
    const QString content = shownContent(snippet.content);
    // Both sides have plain newlines by now. Stored text "a\r\nb" is shown as "a\nb"; compared in
    // its raw form it would differ at every redraw, and the cursor would jump each time.
    if (typedContent(m_content) != content) {
        const QSignalBlocker quiet(m_content);
        m_content->setPlainText(content);
    }
    // Either condition is enough: stored formatting, or the box having been ticked for this very
    // snippet before it had any. The id keeps that choice from spreading to the next snippet
    // displayed.
    const bool formatted = !snippet.html.empty() || m_formattingChosenFor == snippet.id;
    if (m_formatted->isChecked() != formatted) {
        const QSignalBlocker quiet(m_formatted);
        m_formatted->setChecked(formatted);
    }
    // Skipped for a plain snippet, so the hidden editor may go on holding older html; it is
    // brought up to date when a formatted snippet is displayed or the box is ticked.
    if (formatted && m_formattedEditor->html() != snippet.html) {
        m_formattedEditor->setHtml(snippet.html);
    }
    showFormattedEditor(formatted);

    m_firstSection->setRowVisible(m_conflictRow, !conflicts.empty());
    // Without clashes the old warning stays in the label, unseen because its row is hidden.
    if (!conflicts.empty()) {
        const QString warning = conflictText(conflicts);
        if (m_conflictText->text() != warning) {
            m_conflictText->setText(warning);
        }
    }
    // The cast makes the argument fit %lld whatever integer type the count has.
    m_useCount->setText(QString::asprintf("Used %lld times", static_cast<long long>(snippet.useCount)));
    showTemplateProblems();
}

// May be called before or after display(): the content held at that moment is checked again with
// the new lookup, and later checks use it too.
void SnippetDetail::setSnippetLookup(FillInTemplate::Lookup lookup)
{
    m_lookup = std::move(lookup);
    showTemplateProblems();
}

void SnippetDetail::showTemplateProblems()
{
    // Without a way to find other snippets, each one put in stands for an empty one.
    static const Snippet kStandIn;
    const FillInTemplate form = FillInTemplate::read(
        m_snippet.content, m_lookup ? m_lookup : [](std::string_view) { return &kStandIn; },
        m_snippet.abbreviation);
    QStringList problems;
    for (const std::string& problem : form.problems()) {
        problems.append(QString::fromStdString(problem));
    }
    const QString text = problems.join(QLatin1Char('\n'));
    // One problem per line; the label is rewritten only when the wording differs, though this runs
    // at every keystroke in the content.
    if (m_templateProblems->text() != text) {
        m_templateProblems->setText(text);
    }
    m_templateProblems->setVisible(!text.isEmpty());
}

void SnippetDetail::setClipboardReadable(bool readable)
{
    // The whole text is built anew, so the note about the clipboard can be added and taken away
    // again.
    m_placeholders->setText(placeholderHelp(readable));
}

void SnippetDetail::setFormattingCarried(bool carried)
{
    // Remembered, because the note also depends on the box: every later call of
    // showFormattedEditor() combines the two.
    m_formattingCarried = carried;
    showFormattedEditor(m_formatted->isChecked());
}

void SnippetDetail::showFormattedEditor(bool formatted)
{
    m_content->setVisible(!formatted);
    m_formattedEditor->setVisible(formatted);
    // The note needs both conditions: a plain snippet loses nothing, and neither does a formatted
    // one whose formatting is carried.
    m_formattingNote->setVisible(formatted && !m_formattingCarried);
}

void SnippetDetail::focusAbbreviation()
{
    m_abbreviation->setFocus(Qt::OtherFocusReason);
    // Done explicitly, since giving focus with this reason does not select the text of a line
    // edit.
    m_abbreviation->selectAll();
}

void SnippetDetail::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // Covers a switch between light and dark while the form is open. applyColours() changes the
    // palettes of child widgets only, never this widget's own, so it does not bring the event back
    // here.
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
    }
}

void SnippetDetail::applyColours()
{
    const QPalette& palette = this->palette();
    const QColor orange = Typography::warningColor(palette);
    // The colour is part of the drawn pixels, so unlike text the image has to be made again for a
    // new palette.
    m_conflictImage->setPixmap(SymbolImage::tinted(QStringLiteral("exclamationmark.triangle"), orange)
                                   .pixmap(QSize(kConflictImagePixels, kConflictImagePixels)));
    setTextColour(m_conflictText, QPalette::WindowText, orange);
    setTextColour(m_templateProblems, QPalette::WindowText, orange);
    setTextColour(m_formattingNote, QPalette::WindowText, orange);
    setTextColour(m_placeholders, QPalette::WindowText, Typography::secondaryColor(palette));
    setTextColour(m_morePlaceholders, QPalette::WindowText, Typography::secondaryColor(palette));
    setTextColour(m_useCount, QPalette::WindowText, Typography::secondaryColor(palette));
    setTextColour(m_deleteButton, QPalette::ButtonText, Typography::destructiveColor(palette));
}

} // namespace wf
