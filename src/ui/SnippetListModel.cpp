/*
 * Presents the store's snippets as a flat list in store order and turns each store change into
 * Qt's row signals. Only the ids are kept here, one per row; texts and flags are read from the
 * store when asked for. The store has already changed when a change arrives, so the id list stands
 * for the rows views know about and is brought up to date step by step: removals, then updates,
 * then additions. A final signal tells listeners that the rows are up to date.
 */
#include "ui/SnippetListModel.h"

#include "text/Graphemes.h"
#include "ui/SnippetRowDelegate.h"

#include <algorithm>

namespace wf {

namespace {

constexpr std::int64_t kCaptionCharacters = 50;
// The members `data` draws on, the label and content through the caption. Updates to other members
// send no row signal.
constexpr unsigned kShownMembers =
    SnippetChange::kAbbreviation | SnippetChange::kLabel | SnippetChange::kContent | SnippetChange::kEnabled;

// The label wins; without one, the beginning of the content stands in. It is cut before
// conversion, so a long content is not converted whole for a single row.
QString captionOf(const Snippet& snippet)
{
    if (!snippet.label.empty()) {
        return QString::fromStdString(snippet.label);
    }
    return QString::fromStdString(text::prefixCharacters(snippet.content, kCaptionCharacters));
}

} // namespace

SnippetListModel::SnippetListModel(SnippetStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store)
{
    // The ids are copied before subscribing, so the first change meets a list that matches the
    // store.
    m_ids.reserve(m_store.snippets().size());
    for (const Snippet& snippet : m_store.snippets()) {
        m_ids.push_back(snippet.id);
    }
    m_subscription = m_store.changes().subscribe([this](const StoreChange& change) { follow(change); });
}

int SnippetListModel::rowCount(const QModelIndex& parent) const
{
    // Counts the ids and not the store's snippets: while a change is being applied the store may
    // already hold rows that views have not been told about.
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

QVariant SnippetListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Snippet& snippet = snippetAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(snippet.abbreviation);
    case SnippetRowDelegate::kCaptionRole:
        return captionOf(snippet);
    case SnippetRowDelegate::kEnabledRole:
        return snippet.enabled;
    default:
        return {};
    }
}

// A row is a position in the store's list. It is not checked here, so callers must pass one in
// range.
const Snippet& SnippetListModel::snippetAt(int row) const
{
    return m_store.snippets()[static_cast<std::size_t>(row)];
}

// Walks the ids from the front, so the cost grows with the length of the list. An unknown id gives
// no row.
std::optional<int> SnippetListModel::rowOf(const Uuid& id) const
{
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    if (found == m_ids.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - m_ids.begin());
}

// Rebuilds all rows under one reset. It does not emit `storeChanged`; `follow` does that on both
// paths that come here.
void SnippetListModel::restart()
{
    beginResetModel();
    m_ids.clear();
    for (const Snippet& snippet : m_store.snippets()) {
        m_ids.push_back(snippet.id);
    }
    endResetModel();
}

void SnippetListModel::follow(const StoreChange& change)
{
    if (change.kind == StoreChange::Kind::Reset) {
        restart();
        emit storeChanged(true);
        return;
    }
    // Removals first, from the back, so each position still names its row.
    std::vector<std::size_t> removed;
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Removed) {
            removed.push_back(one.index);
        }
    }
    // Sorting through reverse iterators gives descending order. With rows 2 and 5 to remove,
    // taking 5 first leaves 2 where it was; the other way round, the second would have moved to 4.
    std::sort(removed.rbegin(), removed.rend());
    for (const std::size_t row : removed) {
        beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
        m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(row));
        endRemoveRows();
    }

    // Changed rows, in runs of neighbours, so an import's updates are a few signals.
    std::vector<int> changedRows;
    std::size_t added = 0;
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Updated && (one.members & kShownMembers) != 0) {
            changedRows.push_back(static_cast<int>(one.index));
        } else if (one.kind == SnippetChange::Kind::Added) {
            ++added;
        }
    }
    std::sort(changedRows.begin(), changedRows.end());
    // Rows 3, 4, 5 and 9 become two signals, one for 3 to 5 and one for 9.
    for (std::size_t i = 0; i < changedRows.size();) {
        std::size_t last = i;
        while (last + 1 < changedRows.size() && changedRows[last + 1] == changedRows[last] + 1) {
            ++last;
        }
        emit dataChanged(index(changedRows[i]), index(changedRows[last]));
        i = last + 1;
    }

    // New snippets are appended: one insertion for all of them.
    const SnippetList& snippets = m_store.snippets();
    if (added > 0) {
        // If the ids left plus the additions do not make up the store's list, appending would pair
        // ids with the wrong rows, so everything is read afresh.
        if (m_ids.size() + added != snippets.size()) {
            restart();
        } else {
            const auto first = static_cast<int>(m_ids.size());
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(added) - 1);
            for (std::size_t row = m_ids.size(); row < snippets.size(); ++row) {
                m_ids.push_back(snippets[row].id);
            }
            endInsertRows();
        }
    }
    constexpr unsigned kClashMembers = SnippetChange::kAbbreviation | SnippetChange::kEnabled;
    // Sent last, even when no row signal was needed. The argument is true when a snippet came or
    // went, or when an abbreviation or enabled flag changed; an edit of only the label or content
    // sends false.
    emit storeChanged(
        std::any_of(change.snippets.begin(), change.snippets.end(), [](const SnippetChange& one) {
            return one.kind != SnippetChange::Kind::Updated || (one.members & kClashMembers) != 0;
        }));
}

} // namespace wf
