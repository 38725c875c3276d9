#pragma once

#include "app/AppController.h"
#include "platform/WindowFocus.h"

#include <QObject>
#include <QRect>

#include <memory>
#include <optional>

namespace wf {

class SnippetPicker;

// One use of the picker: note the window the user was typing in, show the picker with the
// focus, and on a choice give that window its focus back and insert the snippet only once it has
// it; on Escape or leaving, give the focus back and change nothing.
class SnippetPickerFlow : public QObject {
    Q_OBJECT
public:
    // Without a way to move the focus (offscreen tests) a choice inserts at once.
    SnippetPickerFlow(AppController& controller, WindowFocus* focus, QObject* parent = nullptr);
    ~SnippetPickerFlow() override;

    // Opens the picker, or brings it forward when it is open already.
    void open(std::optional<QRect> caret = std::nullopt);

    SnippetPicker* picker() const { return m_picker.get(); }

signals:
    // The snippet could not be inserted; the message says why and what to do.
    void insertionFailed(const QString& message);

private:
    void insertOnceBack(const QString& snippetId);

    AppController& m_controller;
    WindowFocus* m_focus;
    std::unique_ptr<SnippetPicker> m_picker;
};

} // namespace wf
