/*
 * Places a small window by a caret, the pointer or the screen's centre. moveNear() asks Qt for the
 * pointer and the screen, and placeFor() does the arithmetic from its arguments alone.
 */
#include "ui/PopupPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace wf {

void PopupPlacement::moveNear(QWidget& window, std::optional<QRect> caret, const QSize& size)
{
    const QPoint pointerAt = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(caret ? caret->center() : pointerAt);
    std::optional<QPoint> pointer;
    if (screen != nullptr && !caret) {
        pointer = pointerAt;
    }
    // The position lies on no screen; pointer stays empty, so without a caret the window is
    // centred on the primary one.
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        window.move(placeFor(caret, pointer, screen->availableGeometry(), size));
    }
}

QPoint PopupPlacement::placeFor(std::optional<QRect> caret, std::optional<QPoint> pointer,
                                const QRect& screen, const QSize& size)
{
    QPoint corner;
    if (caret) {
        corner = QPoint(caret->left(), caret->bottom() + kCaretGapPixels);
        // Above the caret where there is no room below it.
        if (corner.y() + size.height() > screen.bottom()) {
            // With a caret from 1000 to 1019, a height of 300 and a screen bottom of 1079, 1023 +
            // 300 is too low, so the top becomes 1000 - 4 - 300 = 696.
            corner.setY(caret->top() - kCaretGapPixels - size.height());
        }
    } else if (pointer) {
        corner = *pointer;
    } else {
        corner = QPoint(screen.left() + (screen.width() - size.width()) / 2,
                        screen.top() + (screen.height() - size.height()) / 2);
    }
    // QRect::right() is left + width - 1, hence the + 1. The max keeps clamp's bounds in order
    // when the window is wider than the screen.
    corner.setX(
        std::clamp(corner.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    corner.setY(
        std::clamp(corner.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return corner;
}

} // namespace wf
