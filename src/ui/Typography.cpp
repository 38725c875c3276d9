/*
 * Derives fonts from a base font and colours from a palette, keeping no state, so callers ask
 * again when either changes. The accent colours come in two sets, picked by how light the window
 * colour is.
 */
#include "ui/Typography.h"

#include <QFontDatabase>

namespace wf {

namespace {

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so this splits the range in half.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

QFont Typography::monospaced(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1, so its pixel size is carried over
    // instead.
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(base.pointSizeF());
    } else {
        font.setPixelSize(base.pixelSize());
    }
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont Typography::caption(const QFont& base)
{
    QFont font = base;
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(base.pointSizeF() * kCaptionScale);
    } else {
        // The cast cuts off the fraction: 15 pixels scale to 12.75 and become 12.
        font.setPixelSize(static_cast<int>(base.pixelSize() * kCaptionScale));
    }
    return font;
}

QColor Typography::secondaryColor(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor Typography::warningColor(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xE0, 0x7A, 0x00);
}

QColor Typography::cautionColor(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0xD6, 0x0A) : QColor(0xF2, 0xC0, 0x00);
}

QColor Typography::destructiveColor(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0x45, 0x3A) : QColor(0xD7, 0x00, 0x15);
}

} // namespace wf
