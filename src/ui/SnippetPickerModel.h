#pragma once

#include "model/SnippetStore.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <vector>

namespace wf {

// The picker's rows: snippets of the user's store and of the libraries by position, as the search
// ranked them. Columns: abbreviation, label, the content's first line with its placeholders as
// written and, once there are libraries, the library it comes from (empty for the user's own).
class SnippetPickerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kAbbreviationColumn, kLabelColumn, kContentColumn, kLibraryColumn, kColumnCount };
    // A store the rows come from, with the name of its library; the user's own has none.
    struct Source {
        const SnippetStore* store = nullptr;
        QString library;
    };
    // A snippet of one of the sources, by its place in that source's list.
    struct Row {
        std::size_t source = 0;
        std::size_t position = 0;
    };

    explicit SnippetPickerModel(const SnippetStore& store, QObject* parent = nullptr);

    // The user's store stays the first source; these follow it.
    void setLibraries(std::vector<Source> libraries);
    // Rows of the user's own store.
    void setPositions(std::vector<std::size_t> positions);
    void setRows(std::vector<Row> rows);
    // The snippet of a row, none when the row is gone from the store.
    const Snippet* snippetAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool asks(const Snippet& snippet) const;

    std::vector<Source> m_sources;
    std::vector<Row> m_rows;
    // Per row, whether its snippet asks for fields: read once when the rows are set, not per paint.
    std::vector<bool> m_asks;
};

} // namespace wf
