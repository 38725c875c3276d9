#pragma once

#include "app/SnippetLibraries.h"
#include "model/SnippetStore.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>
#include <vector>

namespace wf {

// The lists of the user's own store and of each library as rows, own first, in store order,
// following each change notice with row-level inserts, removals and data changes. Texts are
// converted only when a row is asked for.
class SnippetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SnippetListModel(SnippetStore& store, SnippetLibraries* libraries = nullptr,
                              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Snippet& snippetAt(int row) const;
    // The store the row's snippet is in, and its library (null for the user's own).
    SnippetStore& storeAt(int row) const;
    SnippetLibrary* libraryAt(int row) const;
    // The row of the snippet with the id, in that store when one is given.
    std::optional<int> rowOf(const Uuid& id, const SnippetStore* store = nullptr) const;

signals:
    // After the rows have followed a change of a store, whatever it was; clashes may differ
    // only when an abbreviation or an enabled flag changed, or snippets came or went.
    void storeChanged(bool clashesMayDiffer);

private:
    // One store's rows, after the rows of the stores before it.
    struct Segment {
        SnippetStore* store = nullptr;
        SnippetLibrary* library = nullptr;
        // The ids of the rows as the views know them; equal to the store's once a notice is followed.
        std::vector<Uuid> ids;
        ChangeSignal::Subscription subscription;
    };

    void follow(Segment& segment, const StoreChange& change);
    void restart(Segment& segment);
    void rebuildSegments();
    int firstRowOf(const Segment& segment) const;
    // The segment a row lies in, with the row's place in it.
    std::pair<const Segment*, std::size_t> locate(int row) const;

    SnippetStore& m_store;
    SnippetLibraries* m_libraries;
    std::vector<std::unique_ptr<Segment>> m_segments;
    ChangeSignal::Subscription m_librariesSubscription;
};

} // namespace wf
