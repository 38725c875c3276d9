#pragma once

#include <QStyledItemDelegate>

namespace wf {

// Draws one snippet row: the abbreviation in bold monospace over a dimmed one-line caption,
// the whole row faded when the snippet is disabled.
class SnippetRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Item data roles the editor fills in for each row.
    static constexpr int kCaptionRole = Qt::UserRole;
    static constexpr int kEnabledRole = Qt::UserRole + 1;

    static constexpr double kDisabledOpacity = 0.4;
    static constexpr int kLineSpacingPixels = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static QFont abbreviationFont(const QFont& base);
    static QFont captionFont(const QFont& base);
};

} // namespace wf
