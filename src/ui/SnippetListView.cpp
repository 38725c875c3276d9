#include "ui/SnippetListView.h"

namespace wf {

SnippetListView::SnippetListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
}

void SnippetListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    // Every row keeps its height, so no layout can change: repaint the rows and go.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

} // namespace wf
