#pragma once

#include <QListView>

namespace wf {

// The editor's list: rows of one height, so a row whose texts change is repainted, not the whole
// list laid out again (Qt's list view lays out every row on any data change).
class SnippetListView : public QListView {
    Q_OBJECT
public:
    explicit SnippetListView(QWidget* parent = nullptr);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};

} // namespace wf
