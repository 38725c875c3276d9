#pragma once

#include "app/AppController.h"
#include "platform/WindowFocus.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

class FillInFlow;
class SnippetPicker;

// One use of the picker: note the window the user was typing in, show the picker with the
// focus, and on a choice give that window its focus back and insert the snippet only once it has
// it; on Escape give the focus back, and when the user clicks elsewhere leave it there.
class SnippetPickerFlow : public QObject {
    Q_OBJECT
public:
    // Without a way to move the focus (offscreen tests) a choice inserts at once.
    SnippetPickerFlow(AppController& controller, WindowFocus* focus, QObject* parent = nullptr);
    ~SnippetPickerFlow() override;

    // Hands the chosen snippet to whoever inserts it in place of the controller: an input-method
    // component, which commits it into the field that asked and reports the use.
    using Delivery = std::function<void(const Snippet&)>;

    // Opens the picker, or brings it forward when it is open already. With a delivery the choice
    // goes there once the focus is back, else the controller inserts it.
    void open(std::optional<QRect> caret = std::nullopt, Delivery delivery = nullptr);

    SnippetPicker* picker() const { return m_picker.get(); }
    // Where a chosen snippet that asks for fields is filled in before it is delivered.
    void setFillIn(FillInFlow* fillIn) { m_fillIn = fillIn; }

signals:
    // The snippet could not be inserted; the message says why and what to do.
    void insertionFailed(const QString& message);

private:
    void insertOnceBack(const QString& snippetId);

    AppController& m_controller;
    WindowFocus* m_focus;
    Delivery m_delivery;
    std::optional<QRect> m_caret;
    FillInFlow* m_fillIn = nullptr;
    std::unique_ptr<SnippetPicker> m_picker;
};

} // namespace wf
