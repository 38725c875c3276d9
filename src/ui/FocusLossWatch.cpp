#include "ui/FocusLossWatch.h"

#include <QEvent>
#include <QWidget>

namespace wf {

bool FocusLossWatch::lost(const QWidget& window, const QEvent* event)
{
    if (event->type() != QEvent::ActivationChange || !window.isVisible()) {
        return false;
    }
    if (window.isActiveWindow()) {
        m_hadFocus = true;
        return false;
    }
    return m_hadFocus;
}

} // namespace wf
