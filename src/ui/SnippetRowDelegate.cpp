/*
 * Paints a snippet row in two layers: the style draws the item's background, then the abbreviation
 * and the caption are drawn over it as two elided lines. The texts and the enabled flag come from
 * the index through its item roles. paint() and sizeHint() build on the same fonts, margins and
 * line spacing, so a change to the layout in one has to be made in the other.
 */
#include "ui/SnippetRowDelegate.h"

#include "ui/Typography.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace wf {

namespace {

constexpr int kRowMarginPixels = 6;

// One line only: the text up to its first line break, marked as cut when more follows.
QString firstLine(const QString& text)
{
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    if (lineBreak < 0) {
        return text;
    }
    return text.left(lineBreak) + QChar(0x2026);
}

} // namespace

QFont SnippetRowDelegate::abbreviationFont(const QFont& base)
{
    QFont font = Typography::monospaced(base);
    font.setBold(true);
    return font;
}

QFont SnippetRowDelegate::captionFont(const QFont& base)
{
    return Typography::caption(base);
}

void SnippetRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption() has filled in the display text. Left there, the style would draw the
    // abbreviation a second time beneath ours.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    // The opacity is set after the background is drawn, so a disabled row fades its texts while
    // its selection stays at full strength. A row without this role reads as false and is faded as
    // well.
    if (!index.data(kEnabledRole).toBool()) {
        painter->setOpacity(kDisabledOpacity);
    }
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // The palette group follows the window's state, so selected text matches the highlight of an
    // inactive window too.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
    // The side margins are twice the vertical ones: a 300 by 50 row leaves an area of 276 by 38.
    const QRect area = option.rect.adjusted(kRowMarginPixels * 2, kRowMarginPixels, -kRowMarginPixels * 2,
                                            -kRowMarginPixels);

    const QFont first = abbreviationFont(option.font);
    const QFontMetrics firstMetrics(first);
    painter->setFont(first);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect firstRect(area.left(), area.top(), area.width(), firstMetrics.height());
    painter->drawText(
        firstRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        firstMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));

    const QFont second = captionFont(option.font);
    const QFontMetrics secondMetrics(second);
    painter->setFont(second);
    painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                             : Typography::secondaryColor(option.palette));
    // bottom() is the last pixel inside the rectangle, hence the + 1. With a first line at y 6 and
    // 18 pixels high, bottom() is 23 and the caption starts at 26.
    const QRect secondRect(area.left(), firstRect.bottom() + 1 + kLineSpacingPixels, area.width(),
                           secondMetrics.height());
    painter->drawText(secondRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      secondMetrics.elidedText(firstLine(index.data(kCaptionRole).toString()), Qt::ElideRight,
                                               area.width()));
    // The view uses one painter for its rows, so the opacity, font and pen must not carry over to
    // the next.
    painter->restore();
}

// Adds up what paint() uses: lines of 18 and 15 pixels give 18 + 2 + 15 + 12 = 47. The index plays
// no part, so rows with the same font are equally high, as a view with uniform item sizes expects.
QSize SnippetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int height = QFontMetrics(abbreviationFont(option.font)).height() + kLineSpacingPixels +
                       QFontMetrics(captionFont(option.font)).height() + 2 * kRowMarginPixels;
    return {option.rect.width(), height};
}

} // namespace wf
