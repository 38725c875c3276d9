#include "ui/SnippetPickerModel.h"

#include "engine/FillInTemplate.h"
#include "ui/Typography.h"

#include <QApplication>
#include <QPalette>

namespace wf {

namespace {

// The first line only, marked as cut when more follows.
QString firstLine(const std::string& content)
{
    const QString text = QString::fromStdString(content);
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    return lineBreak < 0 ? text : text.left(lineBreak) + QChar(0x2026);
}

// Snippets that ask for fields before they go in carry this after their label.
const QString kAsksMark = QStringLiteral("  \u270E");

} // namespace

SnippetPickerModel::SnippetPickerModel(const SnippetStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_sources{Source{.store = &store, .library = {}}}
{
}

void SnippetPickerModel::setLibraries(std::vector<Source> libraries)
{
    beginResetModel();
    m_sources.resize(1);
    m_sources.insert(m_sources.end(), libraries.begin(), libraries.end());
    m_rows.clear();
    m_asks.clear();
    endResetModel();
}

void SnippetPickerModel::setPositions(std::vector<std::size_t> positions)
{
    std::vector<Row> rows;
    rows.reserve(positions.size());
    for (const std::size_t position : positions) {
        rows.push_back(Row{.source = 0, .position = position});
    }
    setRows(std::move(rows));
}

void SnippetPickerModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_asks.clear();
    m_asks.reserve(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const Snippet* snippet = snippetAt(static_cast<int>(row));
        m_asks.push_back(snippet != nullptr && asks(*snippet));
    }
    endResetModel();
}

const Snippet* SnippetPickerModel::snippetAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) {
        return nullptr;
    }
    const Row& at = m_rows[static_cast<std::size_t>(row)];
    if (at.source >= m_sources.size()) {
        return nullptr;
    }
    const SnippetList& snippets = m_sources[at.source].store->snippets();
    return at.position < snippets.size() ? &snippets[at.position] : nullptr;
}

int SnippetPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SnippetPickerModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return m_sources.size() > 1 ? kColumnCount : kLibraryColumn;
}

QVariant SnippetPickerModel::data(const QModelIndex& index, int role) const
{
    const Snippet* snippet = snippetAt(index.row());
    if (snippet == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kAbbreviationColumn:
            return QString::fromStdString(snippet->abbreviation);
        case kLabelColumn:
            return QString::fromStdString(snippet->label) +
                   (m_asks[static_cast<std::size_t>(index.row())] ? kAsksMark : QString());
        case kLibraryColumn:
            return m_sources[m_rows[static_cast<std::size_t>(index.row())].source].library;
        default:
            return firstLine(snippet->content);
        }
    case Qt::ToolTipRole:
        if (index.column() == kLabelColumn && m_asks[static_cast<std::size_t>(index.row())]) {
            return QStringLiteral("Asks for a few words in a form before it goes in.");
        }
        return QString::fromStdString(snippet->content);
    case Qt::FontRole:
        if (index.column() == kAbbreviationColumn) {
            return Typography::monospaced(QApplication::font());
        }
        return {};
    case Qt::ForegroundRole:
        // Disabled snippets never expand by typing, but may still be inserted from here.
        if (!snippet->enabled) {
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        }
        if (index.column() == kContentColumn || index.column() == kLibraryColumn) {
            return Typography::secondaryColor(QApplication::palette());
        }
        return {};
    default:
        return {};
    }
}

bool SnippetPickerModel::asks(const Snippet& snippet) const
{
    return FillInTemplate::read(snippet.content,
                                [this](std::string_view abbreviation) -> const Snippet* {
                                    for (const Source& source : m_sources) {
                                        for (const Snippet& candidate : source.store->snippets()) {
                                            if (candidate.abbreviation == abbreviation) {
                                                return &candidate;
                                            }
                                        }
                                    }
                                    return nullptr;
                                })
        .asks();
}

} // namespace wf
