#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace wf {

// The few text styles the interface uses, derived from the platform's fonts and palette.
class Typography {
public:
    Typography() = delete;

    static constexpr double kCaptionScale = 0.85;

    // The system's fixed-pitch font at the size of base.
    static QFont monospaced(const QFont& base);
    static QFont caption(const QFont& base);
    static QColor secondaryColor(const QPalette& palette);
    // Orange and yellow that read well on the palette's window colour.
    static QColor warningColor(const QPalette& palette);
    static QColor cautionColor(const QPalette& palette);
    static QColor destructiveColor(const QPalette& palette);
};

} // namespace wf
