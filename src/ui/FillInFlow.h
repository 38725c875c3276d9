#pragma once

#include "app/AppController.h"
#include "app/FillInRequest.h"
#include "platform/WindowFocus.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

class FieldMemory;
class FillInForm;

// One fill-in: note the window the user was typing in, show the form with the focus, and on
// Enter give that window its focus back and put the text in only once it has it (erasing the
// abbreviation first when it was typed); on Escape give the focus back and change nothing.
class FillInFlow : public QObject {
    Q_OBJECT
public:
    // Without a way to move the focus (offscreen tests, Wayland) the text goes in at once; with a
    // memory, what was filled in last is offered again.
    FillInFlow(AppController& controller, WindowFocus* focus, FieldMemory* memory = nullptr,
               QObject* parent = nullptr);
    ~FillInFlow() override;

    // Hands the filled-in snippet to whoever inserts it in place of the controller: its content is
    // then the filled-in text, with only the renderer's own placeholders left.
    using Delivery = std::function<void(const Snippet&)>;

    void ask(FillInRequest request, std::optional<QRect> caret = std::nullopt, Delivery delivery = nullptr);

    FillInForm* form() const { return m_form.get(); }

signals:
    void insertionFailed(const QString& message);

private:
    void insertOnceBack(const FieldValues& values);

    AppController& m_controller;
    WindowFocus* m_focus;
    FieldMemory* m_memory;
    std::optional<FillInRequest> m_request;
    Delivery m_delivery;
    std::unique_ptr<FillInForm> m_form;
};

} // namespace wf
