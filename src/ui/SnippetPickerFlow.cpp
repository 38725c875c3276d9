#include "ui/SnippetPickerFlow.h"

#include "ui/FillInFlow.h"
#include "ui/FocusReturn.h"
#include "ui/SnippetPicker.h"

#include <algorithm>
#include <utility>

namespace wf {

SnippetPickerFlow::SnippetPickerFlow(AppController& controller, WindowFocus* focus, QObject* parent)
    : QObject(parent), m_controller(controller), m_focus(focus),
      m_picker(std::make_unique<SnippetPicker>(controller.store(), &controller.libraries()))
{
    connect(m_picker.get(), &SnippetPicker::chosen, this, &SnippetPickerFlow::insertOnceBack);
    connect(m_picker.get(), &SnippetPicker::cancelled, this, [this] {
        m_delivery = nullptr;
        if (m_focus != nullptr) {
            m_focus->giveBack(nullptr);
        }
    });
    connect(m_picker.get(), &SnippetPicker::abandoned, this, [this] { m_delivery = nullptr; });
}

SnippetPickerFlow::~SnippetPickerFlow() = default;

void SnippetPickerFlow::open(std::optional<QRect> caret, Delivery delivery)
{
    // The latest request is the one the choice answers.
    m_delivery = std::move(delivery);
    m_caret = caret;
    if (m_picker->isVisible()) {
        m_picker->raise();
        m_picker->activateWindow();
        return;
    }
    if (m_focus != nullptr) {
        m_focus->remember();
    }
    m_picker->present(caret);
    if (m_focus != nullptr) {
        m_focus->take(m_picker->winId());
    }
}

void SnippetPickerFlow::insertOnceBack(const QString& snippetId)
{
    const auto id = Uuid::parse(snippetId.toStdString());
    if (!id) {
        return;
    }
    const auto insert = [this, id = *id, delivery = std::exchange(m_delivery, nullptr)] {
        if (delivery) {
            const Snippet* chosen = m_controller.findSnippet(id);
            if (chosen == nullptr) {
                return;
            }
            FillInTemplate form = m_controller.fillInOf(*chosen);
            if (form.asks() && m_fillIn != nullptr) {
                m_fillIn->ask(FillInRequest{*chosen, std::move(form), 0}, m_caret, delivery);
                return;
            }
            delivery(*chosen);
            return;
        }
        if (!m_controller.insert(id)) {
            emit insertionFailed(
                QStringLiteral("Wrenfold is still busy with the last expansion. Wait a moment "
                               "and insert the snippet again."));
        }
    };
    FocusReturn::thenInsert(
        m_focus, this, insert, [this](const QString& message) { emit insertionFailed(message); },
        QStringLiteral("insert the snippet again"));
}

} // namespace wf
