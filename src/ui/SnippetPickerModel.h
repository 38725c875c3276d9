#pragma once

#include "model/SnippetStore.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <vector>

namespace wf {

// The picker's rows: snippets of the store by position, as the search ranked them. Columns:
// abbreviation, label, the content's first line with its placeholders as written.
class SnippetPickerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kAbbreviationColumn, kLabelColumn, kContentColumn, kColumnCount };

    explicit SnippetPickerModel(const SnippetStore& store, QObject* parent = nullptr);

    void setPositions(std::vector<std::size_t> positions);
    // The snippet of a row, none when the row is gone from the store.
    const Snippet* snippetAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool asks(const Snippet& snippet) const;

    const SnippetStore& m_store;
    std::vector<std::size_t> m_positions;
    // Per row, whether its snippet asks for fields: read once when the rows are set, not per paint.
    std::vector<bool> m_asks;
};

} // namespace wf
