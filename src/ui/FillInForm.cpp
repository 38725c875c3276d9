#include "ui/FillInForm.h"

#include "engine/Template.h"
#include "ui/PopupPlacement.h"
#include "ui/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace wf {

namespace {

constexpr int kMarginPixels = 10;
constexpr int kTextLines = 3;
const char* const kLabelProperty = "fillInLabel";

QString qt(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

FillInForm::FillInForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_title(new QLabel(this)),
      m_fields(new QFormLayout), m_problems(new QLabel(this)), m_preview(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("fillInForm"));
    setWindowTitle(QStringLiteral("Fill In Snippet"));
    setFixedWidth(kWidthPixels);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("fillInTitle"));

    m_problems->setObjectName(QStringLiteral("fillInProblems"));
    m_problems->setTextFormat(Qt::PlainText);
    m_problems->setWordWrap(true);
    QPalette warning = m_problems->palette();
    warning.setColor(QPalette::WindowText, Typography::warningColor(palette()));
    m_problems->setPalette(warning);

    m_preview->setObjectName(QStringLiteral("fillInPreview"));
    m_preview->setReadOnly(true);
    m_preview->setFocusPolicy(Qt::NoFocus);
    m_preview->setFixedHeight(m_preview->fontMetrics().lineSpacing() * kPreviewLines + 2 * kMarginPixels);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* insert = buttons->addButton(QStringLiteral("Insert"), QDialogButtonBox::AcceptRole);
    insert->setObjectName(QStringLiteral("fillInInsert"));
    insert->setFocusPolicy(Qt::NoFocus);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &FillInForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        finish();
        emit cancelled();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMarginPixels, kMarginPixels, kMarginPixels, kMarginPixels);
    layout->addWidget(m_title);
    layout->addLayout(m_fields);
    layout->addWidget(m_problems);
    auto* previewCaption = new QLabel(QStringLiteral("Preview"), this);
    previewCaption->setFont(Typography::caption(font()));
    layout->addWidget(previewCaption);
    layout->addWidget(m_preview);
    layout->addWidget(buttons);
}

void FillInForm::clearFields()
{
    while (m_fields->rowCount() > 0) {
        m_fields->removeRow(0);
    }
    m_inputs.clear();
}

QWidget* FillInForm::inputFor(const TemplateField& field, const FieldValues& values)
{
    const auto text = values.texts.find(field.label);
    const QString value = qt(text == values.texts.end() ? field.defaultValue : text->second);
    QWidget* input = nullptr;
    switch (field.kind) {
    case TemplateField::Kind::Line: {
        auto* line = new QLineEdit(value, this);
        connect(line, &QLineEdit::textChanged, this, &FillInForm::refreshPreview);
        input = line;
        break;
    }
    case TemplateField::Kind::Lines: {
        auto* lines = new QPlainTextEdit(value, this);
        lines->setTabChangesFocus(true);
        lines->setFixedHeight(lines->fontMetrics().lineSpacing() * kTextLines + 2 * kMarginPixels);
        connect(lines, &QPlainTextEdit::textChanged, this, &FillInForm::refreshPreview);
        input = lines;
        break;
    }
    case TemplateField::Kind::Choice: {
        auto* choice = new QComboBox(this);
        for (const std::string& entry : field.choices) {
            choice->addItem(qt(entry));
        }
        choice->setCurrentIndex(std::max(0, choice->findText(value)));
        connect(choice, &QComboBox::currentIndexChanged, this, &FillInForm::refreshPreview);
        input = choice;
        break;
    }
    case TemplateField::Kind::Option: {
        const auto ticked = values.options.find(field.label);
        auto* box = new QCheckBox(qt(field.label), this);
        box->setChecked(ticked != values.options.end() && ticked->second);
        connect(box, &QCheckBox::toggled, this, &FillInForm::refreshPreview);
        input = box;
        break;
    }
    }
    input->setProperty(kLabelProperty, qt(field.label));
    input->installEventFilter(this);
    return input;
}

void FillInForm::present(const FillInRequest& request, const FieldValues& values, std::optional<QRect> caret)
{
    m_request = request;
    clearFields();
    const std::string& label =
        request.snippet.label.empty() ? request.snippet.abbreviation : request.snippet.label;
    m_title->setText(qt(label));
    for (const TemplateField& field : request.form.fields()) {
        QWidget* input = inputFor(field, values);
        if (field.kind == TemplateField::Kind::Option) {
            m_fields->addRow(input);
        } else {
            m_fields->addRow(qt(field.label), input);
        }
        m_inputs.push_back(input);
    }
    QString problems;
    for (const std::string& problem : request.form.problems()) {
        problems += (problems.isEmpty() ? QString() : QStringLiteral("\n")) + qt(problem);
    }
    m_problems->setText(problems);
    m_problems->setVisible(!problems.isEmpty());
    refreshPreview();
    adjustSize();

    PopupPlacement::moveNear(*this, caret, sizeHint());
    m_focusLoss.reset();
    show();
    raise();
    activateWindow();
    if (!m_inputs.empty()) {
        m_inputs.front()->setFocus(Qt::OtherFocusReason);
    }
}

FieldValues FillInForm::values() const
{
    FieldValues values;
    for (QWidget* input : m_inputs) {
        const std::string label = utf8(input->property(kLabelProperty).toString());
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            values.texts[label] = utf8(line->text());
        } else if (auto* lines = qobject_cast<QPlainTextEdit*>(input)) {
            values.texts[label] = utf8(lines->toPlainText());
        } else if (auto* choice = qobject_cast<QComboBox*>(input)) {
            values.texts[label] = utf8(choice->currentText());
        } else if (auto* box = qobject_cast<QCheckBox*>(input)) {
            values.options[label] = box->isChecked();
        }
    }
    return values;
}

QString FillInForm::previewText() const
{
    return m_preview->toPlainText();
}

void FillInForm::refreshPreview()
{
    if (!m_request) {
        return;
    }
    const auto pieces = m_request->form.pieces(values());
    const auto rendered = Template::render(pieces, std::string(kClipboardInPreview),
                                           std::chrono::system_clock::now(), m_request->typedCase);
    m_preview->setPlainText(qt(rendered.text));
}

void FillInForm::accept()
{
    const FieldValues filled = values();
    finish();
    emit accepted(filled);
}

void FillInForm::finish()
{
    m_focusLoss.reset();
    hide();
}

bool FillInForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A field of several lines takes Enter as a new line; Ctrl+Enter inserts from anywhere.
        if (enter && (qobject_cast<QPlainTextEdit*>(watched) == nullptr ||
                      key->modifiers().testFlag(Qt::ControlModifier))) {
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            finish();
            emit cancelled();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FillInForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish();
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FillInForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (m_focusLoss.lost(*this, event)) {
        finish();
        emit abandoned();
    }
}

} // namespace wf
