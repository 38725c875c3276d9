/*
 * Joins several snippet stores into one flat list of rows, the user's own store first and each
 * library's after it. Each segment keeps its own copy of the ids behind its rows, and row counts
 * come from these copies, so the count changes only between Qt's begin and end calls. A store's
 * notice runs through follow, which brings the copy into step and then emits storeChanged; a
 * change of the libraries rebuilds the segments inside a model reset. Texts are read from the
 * store by position, so ids and store must hold the same order.
 */
#include "ui/SnippetListModel.h"

#include "text/Graphemes.h"
#include "ui/SnippetRowDelegate.h"

#include <QDir>

#include <algorithm>

namespace wf {

namespace {

constexpr std::int64_t kCaptionCharacters = 50;
// An update that touches none of these members sends no dataChanged; storeChanged still goes out
// for it.
constexpr unsigned kShownMembers =
    SnippetChange::kAbbreviation | SnippetChange::kLabel | SnippetChange::kContent | SnippetChange::kEnabled;

// The label wins. An empty one gives way to the start of the content, cut before the conversion so
// a long content is not converted whole.
QString captionOf(const Snippet& snippet)
{
    if (!snippet.label.empty()) {
        return QString::fromStdString(snippet.label);
    }
    return QString::fromStdString(text::prefixCharacters(snippet.content, kCaptionCharacters));
}

} // namespace

SnippetListModel::SnippetListModel(SnippetStore& store, SnippetLibraries* libraries, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_libraries(libraries)
{
    rebuildSegments();
    if (m_libraries != nullptr) {
        // The new segments may hold entirely different rows, so the swap is wrapped in a reset
        // instead of row signals.
        m_librariesSubscription = m_libraries->changed().subscribe([this] {
            beginResetModel();
            rebuildSegments();
            endResetModel();
            emit storeChanged(true);
        });
    }
}

// Clearing the segments drops their subscriptions too. Callers with views attached must wrap this
// in a reset; the constructor need not, having none yet.
void SnippetListModel::rebuildSegments()
{
    m_segments.clear();
    const auto add = [this](SnippetStore& store, SnippetLibrary* library) {
        auto segment = std::make_unique<Segment>();
        segment->store = &store;
        segment->library = library;
        segment->ids.reserve(store.snippets().size());
        for (const Snippet& snippet : store.snippets()) {
            segment->ids.push_back(snippet.id);
        }
        // The raw pointer stays good while the vector grows, because only the unique_ptrs move,
        // not the segments they own.
        Segment* const followed = segment.get();
        segment->subscription = store.changes().subscribe(
            [this, followed](const StoreChange& change) { follow(*followed, change); });
        m_segments.push_back(std::move(segment));
    };
    add(m_store, nullptr);
    if (m_libraries != nullptr) {
        for (const auto& library : m_libraries->all()) {
            add(library->store(), library.get());
        }
    }
}

int SnippetListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    std::size_t count = 0;
    for (const auto& segment : m_segments) {
        count += segment->ids.size();
    }
    return static_cast<int>(count);
}

// The sum of the sizes before the segment: with sizes 3, 2 and 4, the third starts at row 5.
int SnippetListModel::firstRowOf(const Segment& segment) const
{
    std::size_t first = 0;
    for (const auto& one : m_segments) {
        if (one.get() == &segment) {
            break;
        }
        first += one->ids.size();
    }
    return static_cast<int>(first);
}

// Takes off each segment's size until the rest fits: with sizes 3 and 2, row 4 is place 1 of the
// second. The row must be below rowCount.
std::pair<const SnippetListModel::Segment*, std::size_t> SnippetListModel::locate(int row) const
{
    auto place = static_cast<std::size_t>(row);
    for (const auto& segment : m_segments) {
        if (place < segment->ids.size()) {
            return {segment.get(), place};
        }
        place -= segment->ids.size();
    }
    return {m_segments.front().get(), place};
}

QVariant SnippetListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Snippet& snippet = snippetAt(index.row());
    const SnippetLibrary* library = libraryAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(snippet.abbreviation);
    case SnippetRowDelegate::kCaptionRole:
        // A library's snippet says where it comes from first, so the name is never cut off.
        if (library != nullptr) {
            return QString::fromStdString(library->name()) + QStringLiteral(" \u00B7 ") + captionOf(snippet);
        }
        return captionOf(snippet);
    case SnippetRowDelegate::kEnabledRole:
        return snippet.enabled;
    case Qt::ToolTipRole:
        if (library != nullptr) {
            // The three-argument arg fills all places in one pass, so a percent sign in a
            // library's name is not taken for a place.
            return QStringLiteral("From %1%2 (%3)")
                .arg(QString::fromStdString(library->name()),
                     library->readOnly() ? QStringLiteral(", read only") : QString(),
                     QDir::toNativeSeparators(QString::fromStdString(library->choice().path)));
        }
        return {};
    default:
        return {};
    }
}

const Snippet& SnippetListModel::snippetAt(int row) const
{
    const auto [segment, place] = locate(row);
    return segment->store->snippets()[place];
}

SnippetStore& SnippetListModel::storeAt(int row) const
{
    return *locate(row).first->store;
}

SnippetLibrary* SnippetListModel::libraryAt(int row) const
{
    return locate(row).first->library;
}

// Searches the ids the views know. Skipped segments still count towards the row, and without a
// store the first segment holding the id wins.
std::optional<int> SnippetListModel::rowOf(const Uuid& id, const SnippetStore* store) const
{
    int first = 0;
    for (const auto& segment : m_segments) {
        if (store == nullptr || segment->store == store) {
            const auto found = std::find(segment->ids.begin(), segment->ids.end(), id);
            if (found != segment->ids.end()) {
                return first + static_cast<int>(found - segment->ids.begin());
            }
        }
        first += static_cast<int>(segment->ids.size());
    }
    return std::nullopt;
}

void SnippetListModel::restart(Segment& segment)
{
    beginResetModel();
    segment.ids.clear();
    for (const Snippet& snippet : segment.store->snippets()) {
        segment.ids.push_back(snippet.id);
    }
    endResetModel();
}

// Removed positions are read against the old rows, updated ones against the rows left after the
// removals, so the order of the steps matters.
void SnippetListModel::follow(Segment& segment, const StoreChange& change)
{
    if (change.kind == StoreChange::Kind::Reset) {
        restart(segment);
        emit storeChanged(true);
        return;
    }
    // Depends only on the segments before this one, so it holds while this one shrinks and grows.
    const int offset = firstRowOf(segment);
    // Removals first, from the back, so each position still names its row.
    std::vector<std::size_t> removed;
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Removed) {
            removed.push_back(one.index);
        }
    }
    // Sorting through reverse iterators gives descending order: 1, 4, 2 becomes 4, 2, 1.
    std::sort(removed.rbegin(), removed.rend());
    for (const std::size_t row : removed) {
        beginRemoveRows(QModelIndex(), offset + static_cast<int>(row), offset + static_cast<int>(row));
        segment.ids.erase(segment.ids.begin() + static_cast<std::ptrdiff_t>(row));
        endRemoveRows();
    }

    // Changed rows, in runs of neighbours, so an import's updates are a few signals.
    std::vector<int> changedRows;
    std::size_t added = 0;
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Updated && (one.members & kShownMembers) != 0) {
            changedRows.push_back(offset + static_cast<int>(one.index));
        } else if (one.kind == SnippetChange::Kind::Added) {
            ++added;
        }
    }
    std::sort(changedRows.begin(), changedRows.end());
    for (std::size_t i = 0; i < changedRows.size();) {
        std::size_t last = i;
        // Rows 3, 4, 5 and 9 give two signals, 3 to 5 and 9 to 9.
        while (last + 1 < changedRows.size() && changedRows[last + 1] == changedRows[last] + 1) {
            ++last;
        }
        emit dataChanged(index(changedRows[i]), index(changedRows[last]));
        i = last + 1;
    }

    // New snippets are appended: one insertion for all of them.
    const SnippetList& snippets = segment.store->snippets();
    if (added > 0) {
        // When the counts do not add up, the tail of the store cannot be taken as the new rows, so
        // the segment is read anew.
        if (segment.ids.size() + added != snippets.size()) {
            restart(segment);
        } else {
            const int first = offset + static_cast<int>(segment.ids.size());
            // Qt wants the last row inclusive: offset 3, 4 ids and 2 added give rows 7 to 8.
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(added) - 1);
            for (std::size_t row = segment.ids.size(); row < snippets.size(); ++row) {
                segment.ids.push_back(snippets[row].id);
            }
            endInsertRows();
        }
    }
    constexpr unsigned kClashMembers =
        SnippetChange::kAbbreviation | SnippetChange::kEnabled | SnippetChange::kMatchCase;
    // Sent last, when the rows are in step again. An update of the label or content alone passes
    // false.
    emit storeChanged(
        std::any_of(change.snippets.begin(), change.snippets.end(), [](const SnippetChange& one) {
            return one.kind != SnippetChange::Kind::Updated || (one.members & kClashMembers) != 0;
        }));
}

} // namespace wf
