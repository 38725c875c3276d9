#pragma once

#include "app/FillInRequest.h"
#include "engine/FieldValues.h"
#include "ui/FocusLossWatch.h"

#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QFormLayout;

namespace wf {

// The small window a snippet with fields asks in: the snippet's label, one row per field in the
// order they first appear, what is wrong with the template, and a live preview of the text.
// Tab and Shift+Tab move between the fields, Enter inserts (Ctrl+Enter in a field of several
// lines), Escape gives up, and so does leaving the window.
class FillInForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPixels = 460;
    static constexpr int kPreviewLines = 5;
    // Shown for {clipboard} in the preview: the clipboard is read only when the text goes in.
    static constexpr const char* kClipboardInPreview = "[clipboard]";

    explicit FillInForm(QWidget* parent = nullptr);

    // Shows the request's fields with these values in them (a value not given: the field's own
    // default), the first field focused, next to the caret when it is known, else at the pointer.
    void present(const FillInRequest& request, const FieldValues& values, std::optional<QRect> caret);
    FieldValues values() const;

    // The field widgets, in order, for the keyboard and for tests.
    const std::vector<QWidget*>& inputs() const { return m_inputs; }
    QString previewText() const;

signals:
    void accepted(const FieldValues& values);
    // Escape: the user goes back to where they were.
    void cancelled();
    // The window lost the focus to another the user chose.
    void abandoned();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void clearFields();
    QWidget* inputFor(const TemplateField& field, const FieldValues& values);
    void refreshPreview();
    void accept();
    void finish();

    QLabel* m_title;
    QFormLayout* m_fields;
    QLabel* m_problems;
    QPlainTextEdit* m_preview;
    std::optional<FillInRequest> m_request;
    std::vector<QWidget*> m_inputs;
    FocusLossWatch m_focusLoss;
};

} // namespace wf
