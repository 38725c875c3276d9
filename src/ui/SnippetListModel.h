#pragma once

#include "model/SnippetStore.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace wf {

// The store's list as rows, in store order, following each change notice with row-level
// inserts, removals and data changes. Texts are converted only when a row is asked for.
class SnippetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SnippetListModel(SnippetStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Snippet& snippetAt(int row) const;
    std::optional<int> rowOf(const Uuid& id) const;

signals:
    // After the rows have followed a change of the store, whatever it was; clashes may differ
    // only when an abbreviation or an enabled flag changed, or snippets came or went.
    void storeChanged(bool clashesMayDiffer);

private:
    void follow(const StoreChange& change);
    void restart();

    SnippetStore& m_store;
    // The ids of the rows as the views know them; equal to the store's once a notice is followed.
    std::vector<Uuid> m_ids;
    ChangeSignal::Subscription m_subscription;
};

} // namespace wf
