#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace wf {

// Images by their symbol names: the bolts are ours, the generic ones come from the icon theme
// when it has them, else from our own drawings.
class SymbolImage {
public:
    SymbolImage() = delete;

    static QIcon icon(const QString& name);
    // The symbol's shape in one colour, for images the interface colours itself.
    static QIcon tinted(const QString& name, const QColor& color);
};

} // namespace wf
