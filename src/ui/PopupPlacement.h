#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace wf {

// Where a small window of ours that takes a few keys goes: below the caret when it is known,
// else at the pointer, else in the middle of the screen, always whole on one screen.
class PopupPlacement {
public:
    PopupPlacement() = delete;

    static constexpr int kCaretGapPixels = 4;

    // Moves the window of this size there, on the screen of the caret or of the pointer.
    static void moveNear(QWidget& window, std::optional<QRect> caret, const QSize& size);
    // The window's place for a caret, or a pointer, on a screen of this area.
    static QPoint placeFor(std::optional<QRect> caret, std::optional<QPoint> pointer, const QRect& screen,
                           const QSize& size);
};

} // namespace wf
