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
    : QAbstractTableModel(parent), m_store(store)
{
}

void SnippetPickerModel::setPositions(std::vector<std::size_t> positions)
{
    beginResetModel();
    m_positions = std::move(positions);
    m_asks.clear();
    m_asks.reserve(m_positions.size());
    for (const std::size_t position : m_positions) {
        m_asks.push_back(position < m_store.snippets().size() && asks(m_store.snippets()[position]));
    }
    endResetModel();
}

const Snippet* SnippetPickerModel::snippetAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_positions.size()) {
        return nullptr;
    }
    const std::size_t position = m_positions[static_cast<std::size_t>(row)];
    return position < m_store.snippets().size() ? &m_store.snippets()[position] : nullptr;
}

int SnippetPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_positions.size());
}

int SnippetPickerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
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
        if (index.column() == kContentColumn) {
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
                                    for (const Snippet& candidate : m_store.snippets()) {
                                        if (candidate.abbreviation == abbreviation) {
                                            return &candidate;
                                        }
                                    }
                                    return nullptr;
                                })
        .asks();
}

} // namespace wf
