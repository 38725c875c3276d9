#include "ui/FillInFlow.h"

#include "engine/FieldMemory.h"
#include "engine/Template.h"
#include "ui/FillInForm.h"
#include "ui/FocusReturn.h"

#include <utility>

namespace wf {

FillInFlow::FillInFlow(AppController& controller, WindowFocus* focus, FieldMemory* memory, QObject* parent)
    : QObject(parent), m_controller(controller), m_focus(focus), m_memory(memory),
      m_form(std::make_unique<FillInForm>())
{
    connect(m_form.get(), &FillInForm::accepted, this, &FillInFlow::insertOnceBack);
    connect(m_form.get(), &FillInForm::cancelled, this, [this] {
        m_request.reset();
        m_delivery = nullptr;
        if (m_focus != nullptr) {
            m_focus->giveBack(nullptr);
        }
    });
    connect(m_form.get(), &FillInForm::abandoned, this, [this] {
        m_request.reset();
        m_delivery = nullptr;
    });
}

FillInFlow::~FillInFlow() = default;

void FillInFlow::ask(FillInRequest request, std::optional<QRect> caret, Delivery delivery)
{
    const bool shown = m_form->isVisible();
    // The latest request is the one the form answers.
    m_request = std::move(request);
    m_delivery = std::move(delivery);
    if (!shown && m_focus != nullptr) {
        m_focus->remember();
    }
    m_form->present(*m_request,
                    m_memory != nullptr ? m_memory->remembered(m_request->snippet.id) : FieldValues{}, caret);
    if (!shown && m_focus != nullptr) {
        m_focus->take(m_form->winId());
    }
}

void FillInFlow::insertOnceBack(const FieldValues& values)
{
    if (!m_request) {
        return;
    }
    if (m_memory != nullptr) {
        m_memory->remember(m_request->snippet.id, values);
    }
    const auto insert = [this, request = *std::exchange(m_request, std::nullopt),
                         delivery = std::exchange(m_delivery, nullptr), values] {
        if (delivery) {
            Snippet filled = request.snippet;
            filled.content = Template::joined(request.form.pieces(values));
            delivery(filled);
            return;
        }
        if (!m_controller.insertFilled(request, values)) {
            emit insertionFailed(
                QStringLiteral("Wrenfold is still busy with the last expansion. Wait a moment "
                               "and type the abbreviation again."));
        }
    };
    FocusReturn::thenInsert(
        m_focus, this, insert, [this](const QString& message) { emit insertionFailed(message); },
        QStringLiteral("type the abbreviation again"));
}

} // namespace wf
