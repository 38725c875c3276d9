#include "ui/SymbolImage.h"

#include <QPainter>
#include <QPixmap>

#include <array>

// Resources of a static library are registered by hand; the macro must stand outside a namespace.
static void registerIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace wf {

namespace {

struct Symbol {
    const char* name;
    // Freedesktop icon naming; empty for images only we draw.
    const char* themeName;
};

constexpr std::array kSymbols{
    Symbol{"bolt.fill", ""},
    Symbol{"bolt.slash", ""},
    Symbol{"plus", "list-add"},
    Symbol{"exclamationmark.triangle", "dialog-warning"},
    Symbol{"exclamationmark.triangle.fill", "dialog-warning"},
    Symbol{"text.cursor", "insert-text"},
};

constexpr std::array kTintSizes{16, 22, 24, 32, 48, 64, 96};

QString themeNameOf(const QString& name)
{
    for (const auto& symbol : kSymbols) {
        if (name == QLatin1String(symbol.name)) {
            return QString::fromLatin1(symbol.themeName);
        }
    }
    return {};
}

QIcon ownDrawing(const QString& name)
{
    [[maybe_unused]] static const bool registered = (registerIcons(), true);
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace

QIcon SymbolImage::icon(const QString& name)
{
    const QString themeName = themeNameOf(name);
    if (themeName.isEmpty()) {
        return ownDrawing(name);
    }
    return QIcon::fromTheme(themeName, ownDrawing(name));
}

QIcon SymbolImage::tinted(const QString& name, const QColor& color)
{
    // A theme's symbolic variant is a one-colour shape, like ours, so it takes any colour.
    const QString themeName = themeNameOf(name);
    const QIcon shape = themeName.isEmpty()
                            ? ownDrawing(name)
                            : QIcon::fromTheme(themeName + QLatin1String("-symbolic"), ownDrawing(name));
    QIcon result;
    for (const int size : kTintSizes) {
        QPixmap pixmap = shape.pixmap(QSize(size, size));
        if (pixmap.isNull()) {
            continue;
        }
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace wf
