/*
 * Shows the rows of a snippet list that match a search text and, if one is chosen, belong to one
 * store. m_rows holds the accepted source rows in ascending order, its index being the proxy row;
 * m_haystacks holds prepared search text for the source rows from 0 up to as far as folding has
 * come. A timer extends that prefix in small steps, and under a search the matches appear as it
 * grows. The source's signals keep both vectors in step with its rows, and changes of the search
 * or store filter the rows again.
 */
#include "ui/SnippetFilterModel.h"

#include "text/SearchFold.h"
#include "ui/SnippetListModel.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string_view>

namespace wf {

namespace {

// The fold the snippet search of the picker uses too, so a query finds the same snippets in both.
void appendFolded(std::string_view utf8, std::string& out)
{
    out += text::searchFolded(utf8);
}

// Bit 0 stands for the abbreviation, bit 1 for the label and bit 2 for the content, the order of
// the members arrays below.
constexpr std::uint8_t kAllMembersFolded = 0b111;

} // namespace

SnippetFilterModel::SnippetFilterModel(SnippetListModel& source, QObject* parent)
    : QAbstractProxyModel(parent), m_source(source)
{
    QAbstractProxyModel::setSourceModel(&source);
    m_rows.resize(static_cast<std::size_t>(source.rowCount()));
    // With no search and no store chosen, every source row is shown: proxy row n is source row n.
    std::iota(m_rows.begin(), m_rows.end(), 0);
    connect(&source, &QAbstractItemModel::rowsInserted, this, &SnippetFilterModel::sourceRowsInserted);
    connect(&source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &SnippetFilterModel::sourceRowsAboutToBeRemoved);
    connect(&source, &QAbstractItemModel::rowsRemoved, this, &SnippetFilterModel::sourceRowsRemoved);
    connect(&source, &QAbstractItemModel::dataChanged, this, &SnippetFilterModel::sourceDataChanged);
    // The reset is opened here and closed at the end of sourceReset(), so views do not read this
    // model while the source is being replaced.
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&source, &QAbstractItemModel::modelReset, this, &SnippetFilterModel::sourceReset);
    m_foldSteps.setSingleShot(true);
    // With an interval of 0 the timer fires once the event loop has dealt with what is waiting, so
    // input gets its turn between two steps. Being single shot, it has to be started again by
    // foldStep() while rows remain.
    m_foldSteps.setInterval(0);
    connect(&m_foldSteps, &QTimer::timeout, this, &SnippetFilterModel::foldStep);
    m_foldSteps.start();
}

// Stores only the members that folding changes; the others are searched in the snippet itself. If
// folding turns ".Sig" into ".sig" and "Hi" into "hi" but leaves the label "mail" as it is, folded
// is ".sighi", labelStart and contentStart are both 4, and foldedMembers is 0b101.
SnippetFilterModel::Haystack SnippetFilterModel::haystackOf(int sourceRow) const
{
    const Snippet& snippet = m_source.snippetAt(sourceRow);
    Haystack haystack;
    const std::string* members[] = {&snippet.abbreviation, &snippet.label, &snippet.content};
    std::string folded;
    for (std::size_t member = 0; member < std::size(members); ++member) {
        if (member == 1) {
            haystack.labelStart = static_cast<std::uint32_t>(folded.size());
        } else if (member == 2) {
            haystack.contentStart = static_cast<std::uint32_t>(folded.size());
        }
        const std::size_t start = folded.size();
        appendFolded(*members[member], folded);
        if (std::string_view(folded).substr(start) == *members[member]) {
            // Folding made no difference, so the copy is taken off again and the member's bit
            // stays 0; its stretch in folded is empty.
            folded.resize(start);
        } else {
            haystack.foldedMembers = static_cast<std::uint8_t>(haystack.foldedMembers | (1U << member));
        }
    }
    // Exactly as long as it is: a large list keeps no slack per row.
    haystack.folded.assign(folded);
    return haystack;
}

void SnippetFilterModel::foldUpTo(int row)
{
    // Room for all rows at once, so the vector is not moved again and again as the steps extend
    // it.
    m_haystacks.reserve(static_cast<std::size_t>(m_source.rowCount()));
    while (static_cast<int>(m_haystacks.size()) < row) {
        // The next row to fold is the present size, which keeps the index of a haystack equal to
        // its source row.
        m_haystacks.push_back(haystackOf(static_cast<int>(m_haystacks.size())));
    }
}

void SnippetFilterModel::foldStep()
{
    const int from = static_cast<int>(m_haystacks.size());
    foldUpTo(std::min(m_source.rowCount(), from + kRowsPerFoldStep));
    if (static_cast<int>(m_haystacks.size()) < m_source.rowCount()) {
        // Asked for before the early return below, since folding goes on even when there is no
        // search.
        m_foldSteps.start();
    }
    // Without a search these rows are in m_rows already, if the store filter lets them in; adding
    // them here would show them twice.
    if (m_needle.empty()) {
        return;
    }
    // A search typed before these rows were folded: their matches come after every row shown.
    std::vector<int> shown;
    for (int row = from; row < static_cast<int>(m_haystacks.size()); ++row) {
        if (accepts(row)) {
            shown.push_back(row);
        }
    }
    if (shown.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(shown.size()) - 1);
    // Appending keeps m_rows ascending: under a search only folded rows are shown, and they all
    // lie before from.
    m_rows.insert(m_rows.end(), shown.begin(), shown.end());
    endInsertRows();
}

bool SnippetFilterModel::isScanned(int sourceRow) const
{
    return m_needle.empty() || sourceRow < static_cast<int>(m_haystacks.size());
}

bool SnippetFilterModel::accepts(int sourceRow) const
{
    // The store is compared first, by address: it is the cheaper test and spares the text search
    // for rows of other stores.
    if (m_shownStore != nullptr && &m_source.storeAt(sourceRow) != m_shownStore) {
        return false;
    }
    return matchesSearch(sourceRow);
}

bool SnippetFilterModel::matchesSearch(int sourceRow) const
{
    // Has to come before the access below: with an empty search rows are accepted that have no
    // haystack yet. With a search, callers pass only rows for which isScanned() holds.
    if (m_needle.empty()) {
        return true;
    }
    const Haystack& haystack = m_haystacks[static_cast<std::size_t>(sourceRow)];
    const std::string_view folded = haystack.folded;
    // Cut into three so that a match cannot run from one member into the next: an abbreviation
    // ending in "a" and a label starting with "b" do not match "ab".
    const std::string_view texts[] = {
        folded.substr(0, haystack.labelStart),
        folded.substr(haystack.labelStart, haystack.contentStart - haystack.labelStart),
        folded.substr(haystack.contentStart)};
    // The folded texts first: they are at hand, the snippet's own are one more step away.
    for (std::size_t member = 0; member < std::size(texts); ++member) {
        if ((haystack.foldedMembers & (1U << member)) != 0 &&
            texts[member].find(m_needle) != std::string_view::npos) {
            return true;
        }
    }
    if (haystack.foldedMembers == kAllMembersFolded) {
        return false;
    }
    const Snippet& snippet = m_source.snippetAt(sourceRow);
    const std::string* members[] = {&snippet.abbreviation, &snippet.label, &snippet.content};
    for (std::size_t member = 0; member < std::size(members); ++member) {
        // Only members whose bit is 0: folding left them unchanged, so the folded search text can
        // be looked for in the original.
        if ((haystack.foldedMembers & (1U << member)) == 0 &&
            members[member]->find(m_needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void SnippetFilterModel::setSearch(const QString& search)
{
    std::string needle;
    const QByteArray utf8 = search.toUtf8();
    appendFolded(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), needle);
    // Compared after folding, so typing that makes no difference to the search causes no reset in
    // the view.
    if (needle == m_needle) {
        return;
    }
    // Text that holds the new search holds the old one too: only the rows shown can stay.
    const bool narrowing = !m_needle.empty() && needle.find(m_needle) != std::string::npos;
    m_needle = std::move(needle);
    if (narrowing) {
        // From "ma" to "mail" only the shown rows are tested again; from "mail" back to "ma"
        // hidden rows may return, which takes a rescan. Rows not folded yet are tested against the
        // new text when folding reaches them.
        beginResetModel();
        std::erase_if(m_rows, [this](int row) { return !accepts(row); });
        endResetModel();
    } else {
        rescan();
    }
}

void SnippetFilterModel::setShownStore(const SnippetStore* store)
{
    if (store != m_shownStore) {
        m_shownStore = store;
        rescan();
    }
}

void SnippetFilterModel::rescan()
{
    beginResetModel();
    // Rows not folded yet are searched as the folding reaches them, so a key typed right after
    // the window opens does not wait for all of them.
    const int scanned = m_needle.empty() ? m_source.rowCount() : static_cast<int>(m_haystacks.size());
    m_rows.clear();
    for (int row = 0; row < scanned; ++row) {
        if (accepts(row)) {
            m_rows.push_back(row);
        }
    }
    endResetModel();
}

std::vector<int>::iterator SnippetFilterModel::lowerBound(int sourceRow)
{
    // Gives the position where the source row is, or where it would have to go. Relies on m_rows
    // being ascending, which every change to it has to preserve.
    return std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
}

void SnippetFilterModel::sourceRowsInserted(const QModelIndex&, int first, int last)
{
    const int count = last - first + 1;
    // Rows among the folded ones are folded at once, and so are rows that join them under a
    // search; further on, the folding steps reach them.
    const int folded = static_cast<int>(m_haystacks.size());
    // With 100 rows folded, an insertion at 40 is folded at once, or the haystacks from 40 on
    // would belong to the wrong rows. At 100 it is folded at once only under a search; otherwise
    // the timer takes care of it.
    if (first < folded || (first == folded && !m_needle.empty())) {
        std::vector<Haystack> added;
        added.reserve(static_cast<std::size_t>(count));
        for (int row = first; row <= last; ++row) {
            added.push_back(haystackOf(row));
        }
        m_haystacks.insert(m_haystacks.begin() + first, std::make_move_iterator(added.begin()),
                           std::make_move_iterator(added.end()));
    } else {
        m_foldSteps.start();
        if (!m_needle.empty()) {
            // Searched once the folding reaches them, after every row shown now.
            return;
        }
    }
    // Source rows from first on have moved down by count: with 3, 5, 9 shown, two rows inserted at
    // 5 give 3, 7, 11. This is needed even if no new row is accepted, and before views are told,
    // since they may map indexes at once.
    const auto at = lowerBound(first);
    for (auto later = at; later != m_rows.end(); ++later) {
        *later += count;
    }
    std::vector<int> shown;
    for (int row = first; row <= last; ++row) {
        if (accepts(row)) {
            shown.push_back(row);
        }
    }
    if (shown.empty()) {
        return;
    }
    const auto proxyFirst = static_cast<int>(at - m_rows.begin());
    beginInsertRows(QModelIndex(), proxyFirst, proxyFirst + static_cast<int>(shown.size()) - 1);
    m_rows.insert(m_rows.begin() + proxyFirst, shown.begin(), shown.end());
    endInsertRows();
}

void SnippetFilterModel::sourceRowsAboutToBeRemoved(const QModelIndex&, int first, int last)
{
    const auto from = lowerBound(first);
    const auto to = lowerBound(last + 1);
    // Remembered for sourceRowsRemoved(), which may end a removal only if one was begun. When no
    // shown row is affected there is no valid range to announce.
    m_removing = from != to;
    if (m_removing) {
        beginRemoveRows(QModelIndex(), static_cast<int>(from - m_rows.begin()),
                        static_cast<int>(to - m_rows.begin()) - 1);
    }
}

void SnippetFilterModel::sourceRowsRemoved(const QModelIndex&, int first, int last)
{
    const int count = last - first + 1;
    // With 2, 5, 7 shown and source rows 4 to 6 removed, 5 is erased and 7 becomes 4. The shift is
    // also needed when nothing shown was removed.
    const auto from = lowerBound(first);
    const auto to = m_rows.erase(from, lowerBound(last + 1));
    for (auto later = to; later != m_rows.end(); ++later) {
        *later -= count;
    }
    const int folded = static_cast<int>(m_haystacks.size());
    if (first < folded) {
        // The removed range may reach past the folded rows: with 10 folded, removing 8 to 12
        // erases only haystacks 8 and 9.
        m_haystacks.erase(m_haystacks.begin() + first, m_haystacks.begin() + std::min(last + 1, folded));
    }
    if (m_removing) {
        m_removing = false;
        endRemoveRows();
    }
}

void SnippetFilterModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // Under a search this stops at the first row without a haystack; foldStep() will read the
    // changed text when it gets there.
    for (int row = topLeft.row(); row <= bottomRight.row() && isScanned(row); ++row) {
        if (row < static_cast<int>(m_haystacks.size())) {
            // Renewed before accepts() is asked, which would otherwise judge the row by its old
            // text.
            m_haystacks[static_cast<std::size_t>(row)] = haystackOf(row);
        }
        const auto at = lowerBound(row);
        const bool shown = at != m_rows.end() && *at == row;
        const bool accepted = accepts(row);
        const auto proxyRow = static_cast<int>(at - m_rows.begin());
        // A changed text can alter whether a row matches, so there are four cases: a row that
        // stays is reported as changed, one that no longer fits is removed, one that now fits is
        // inserted at its sorted place, and one hidden before and after needs nothing.
        if (shown && accepted) {
            emit dataChanged(index(proxyRow, 0), index(proxyRow, 0));
        } else if (shown) {
            beginRemoveRows(QModelIndex(), proxyRow, proxyRow);
            m_rows.erase(at);
            endRemoveRows();
        } else if (accepted) {
            beginInsertRows(QModelIndex(), proxyRow, proxyRow);
            m_rows.insert(at, row);
            endInsertRows();
        }
    }
}

void SnippetFilterModel::sourceReset()
{
    // The haystacks describe rows that no longer exist, so folding begins again from row 0.
    m_haystacks.clear();
    m_foldSteps.start();
    m_rows.clear();
    // Under a search the rows come in as they are folded.
    if (m_needle.empty()) {
        for (int row = 0; row < m_source.rowCount(); ++row) {
            if (accepts(row)) {
                m_rows.push_back(row);
            }
        }
    }
    endResetModel();
}

QModelIndex SnippetFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    // The list is flat, with one column: a valid parent has no children here, and rowCount() and
    // columnCount() answer 0 for it.
    if (parent.isValid() || row < 0 || row >= rowCount() || column != 0) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex SnippetFilterModel::parent(const QModelIndex&) const
{
    return {};
}

int SnippetFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SnippetFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QModelIndex SnippetFilterModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.row() >= rowCount()) {
        return {};
    }
    return m_source.index(m_rows[static_cast<std::size_t>(proxyIndex.row())], 0);
}

QModelIndex SnippetFilterModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid()) {
        return {};
    }
    // A binary search in the ascending rows; when the row is filtered out it ends at the next
    // larger one or at the end, hence the comparison that follows.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), sourceIndex.row());
    if (at == m_rows.end() || *at != sourceIndex.row()) {
        return {};
    }
    return index(static_cast<int>(at - m_rows.begin()), 0);
}

} // namespace wf
