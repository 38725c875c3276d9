/*
 * Compares each controller change with the paused state last announced and emits changed() only
 * when they differ, so other changes cause no redraw. Name and image are worked out from the
 * controller on each call.
 */
#include "ui/MenuIcon.h"

#include "ui/SymbolImage.h"

namespace wf {

MenuIcon::MenuIcon(AppController& controller, QObject* parent)
    : QObject(parent), m_controller(controller), m_shownPaused(controller.paused())
{
    m_subscription = m_controller.changed().subscribe([this] {
        if (m_controller.paused() != m_shownPaused) {
            m_shownPaused = m_controller.paused();
            emit changed();
        }
    });
}

QString MenuIcon::symbolName() const
{
    return m_controller.paused() ? QStringLiteral("bolt.slash") : QStringLiteral("bolt.fill");
}

QIcon MenuIcon::icon() const
{
    return SymbolImage::icon(symbolName());
}

} // namespace wf
