#pragma once

#include <QAbstractProxyModel>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

namespace wf {

class SnippetListModel;
class SnippetStore;

// The rows whose abbreviation, label or content holds the search text, case aside, in list
// order. Each snippet's texts are case-folded once and kept, so a search key only scans them;
// a text that folds to itself is not kept twice but scanned in the store's immutable row. A
// longer search that holds the previous one scans only the rows still shown. The folding is
// done in short steps while the window is idle, ahead of the first search; a search typed
// before it is done shows the matches among the rows folded so far at once, and the others as
// the steps reach them.
class SnippetFilterModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    static constexpr int kRowsPerFoldStep = 2048;

    explicit SnippetFilterModel(SnippetListModel& source, QObject* parent = nullptr);

    void setSearch(const QString& search);
    // Shows only the snippets of this store (the user's own or one library's); null shows all.
    void setShownStore(const SnippetStore* store);
    const SnippetStore* shownStore() const { return m_shownStore; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    // The folded forms of a snippet's texts that differ from the texts, joined, with where the
    // label's and the content's begin; the others are read in the snippet itself.
    struct Haystack {
        std::string folded;
        std::uint32_t labelStart = 0;
        std::uint32_t contentStart = 0;
        // Bit 0, 1, 2: the abbreviation's, label's, content's folded form is in `folded`.
        std::uint8_t foldedMembers = 0;
    };

    Haystack haystackOf(int sourceRow) const;
    bool accepts(int sourceRow) const;
    bool matchesSearch(int sourceRow) const;
    // Every row looked at for the search so far, anew.
    void rescan();
    // The row has been looked at for the search shown: it is in m_rows when it matches.
    bool isScanned(int sourceRow) const;
    // Folds the rows up to this one, so the first `row` rows have their texts.
    void foldUpTo(int row);
    void foldStep();
    std::vector<int>::iterator lowerBound(int sourceRow);

    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void sourceReset();

    SnippetListModel& m_source;
    // The search, folded as the texts are; empty shows every row.
    std::string m_needle;
    // The source rows shown, ascending.
    std::vector<int> m_rows;
    // By source row, for the first rows; every row has one while a search is shown.
    std::vector<Haystack> m_haystacks;
    QTimer m_foldSteps;
    bool m_removing = false;
    const SnippetStore* m_shownStore = nullptr;
};

} // namespace wf
