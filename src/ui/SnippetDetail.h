#pragma once

#include "engine/FillInTemplate.h"
#include "model/Snippet.h"

#include <QScrollArea>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace wf {

class FormattedTextEditor;

// The form of one snippet. Every change of a control, typed, clicked or made by a screen reader,
// is reported as the whole edited snippet; the editor writes it to the store, which redraws the
// form with the stored value.
class SnippetDetail : public QScrollArea {
    Q_OBJECT
public:
    explicit SnippetDetail(QWidget* parent = nullptr);

    // Shows this snippet and its clashes. Only controls whose contents differ are touched, so
    // the text cursor and the undo history stay where the user left them.
    void display(const Snippet& snippet, const std::vector<std::string>& conflicts);
    const Snippet& snippet() const { return m_snippet; }
    // Puts the cursor in the abbreviation with all of it selected, ready to be typed over.
    void focusAbbreviation();
    // Where the running backend cannot read the clipboard, the placeholder help says so.
    void setClipboardReadable(bool readable);
    // Where input methods insert the snippets, a formatted snippet's form says it goes in plain.
    void setFormattingCarried(bool carried);
    // How the snippets a content puts in ({snippet:…}) are found, so the form can name those
    // that cannot be; without it, what the content asks is still checked.
    void setSnippetLookup(FillInTemplate::Lookup lookup);

signals:
    void edited(const wf::Snippet& snippet);
    void deleteRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void write(Snippet edited);
    void applyColours();
    void showTemplateProblems();
    void showFormattedEditor(bool formatted);

    Snippet m_snippet;
    QFormLayout* m_firstSection;
    QLineEdit* m_abbreviation;
    QLineEdit* m_label;
    QCheckBox* m_enabled;
    QCheckBox* m_matchCase;
    QWidget* m_conflictRow;
    QLabel* m_conflictImage;
    QLabel* m_conflictText;
    QPlainTextEdit* m_content;
    QCheckBox* m_formatted;
    FormattedTextEditor* m_formattedEditor;
    QLabel* m_formattingNote;
    bool m_formattingCarried = true;
    // A snippet switched to formatted before it holds any text has no formatted form yet.
    std::optional<Uuid> m_formattingChosenFor;
    // What in the content cannot be read as a placeholder, said as the clash note says its own.
    QLabel* m_templateProblems;
    FillInTemplate::Lookup m_lookup;
    QLabel* m_placeholders;
    QLabel* m_morePlaceholders;
    QLabel* m_useCount;
    QWidget* m_deleteButton;
};

} // namespace wf
