/*
 * Runs a frameless popup that searches snippets while the user types and reports the one picked.
 * Calling present empties the search, ranks the rows and shows the window; typing and store
 * changes go through refresh, which hands the model the user's own matches and then the
 * libraries'. The search field keeps the focus, and its event filter turns navigation keys into
 * moves of the list's current row. Three ways out, choose, cancel and abandon, each reset the
 * focus tracker, hide the window and then emit their own signal.
 */
#include "ui/SnippetPicker.h"

#include "app/SnippetLibraries.h"
#include "ui/PopupPlacement.h"
#include "ui/SnippetPickerModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace wf {

namespace {

constexpr int kAbbreviationWidthPixels = 130;
constexpr int kLabelWidthPixels = 170;
constexpr int kLibraryWidthPixels = 100;
constexpr int kMarginPixels = 6;
constexpr int kPageRows = 10;

} // namespace

SnippetPicker::SnippetPicker(SnippetStore& store, SnippetLibraries* libraries, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_store(store),
      m_searchIndex(store), m_model(new SnippetPickerModel(store, this)), m_search(new QLineEdit(this)),
      m_list(new QTreeView(this)), m_empty(new QLabel(QStringLiteral("No snippet matches."), this)),
      m_warmUp(new QTimer(this)), m_libraries(libraries)
{
    // A zero interval fires whenever the event loop has nothing else pending, so the indexes warm
    // up in slices between key presses.
    m_warmUp->setInterval(0);
    connect(m_warmUp, &QTimer::timeout, this, [this] {
        bool done = m_searchIndex.warmUp(kWarmUpSliceSnippets);
        for (const auto& search : m_librarySearches) {
            // The call stands left of the && so that each library gets its slice even while an
            // earlier index is unfinished; the other way round it would be skipped.
            done = search->warmUp(kWarmUpSliceSnippets) && done;
        }
        if (done) {
            m_warmUp->stop();
        }
    });

    setObjectName(QStringLiteral("snippetPicker"));
    setWindowTitle(QStringLiteral("Insert Snippet"));
    // A fixed size also keeps tiling window managers from tiling it.
    setFixedSize(kWidthPixels, kHeightPixels);

    m_search->setObjectName(QStringLiteral("pickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search snippets"));
    // The filter sees each key before the line edit does, which lets the arrows steer the list.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &SnippetPicker::refresh);

    m_list->setObjectName(QStringLiteral("pickerList"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderHidden(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The search field keeps the keyboard; the list follows it.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->resizeSection(SnippetPickerModel::kAbbreviationColumn, kAbbreviationWidthPixels);
    m_list->header()->resizeSection(SnippetPickerModel::kLabelColumn, kLabelWidthPixels);
    connect(m_list, &QTreeView::activated, this, [this](const QModelIndex& index) {
        // choose reads the current index, so the activated row has to become current first.
        m_list->setCurrentIndex(index);
        choose();
    });

    m_empty->setObjectName(QStringLiteral("pickerEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMarginPixels, kMarginPixels, kMarginPixels, kMarginPixels);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty, 1);

    // A change under the open window (an outside edit, say) ranks the rows afresh.
    m_storeSubscription = m_store.snippetsChanged().subscribe([this] {
        // A hidden picker can skip this, since present ranks the rows again.
        if (isVisible()) {
            refresh();
        }
    });
    if (m_libraries != nullptr) {
        m_librariesSubscription = m_libraries->changed().subscribe([this] {
            // Runs even while hidden, because the searches and subscriptions are tied to the
            // libraries' stores.
            followLibraries();
            if (isVisible()) {
                refresh();
            }
        });
    }
    followLibraries();
}

// Rebuilds the searches, the model's sources and the store subscriptions in one pass over the
// libraries, so all share one order; refresh relies on it to number the sources.
void SnippetPicker::followLibraries()
{
    m_libraryStoreSubscriptions.clear();
    m_librarySearches.clear();
    std::vector<SnippetPickerModel::Source> sources;
    if (m_libraries != nullptr) {
        for (const auto& library : m_libraries->all()) {
            m_librarySearches.push_back(std::make_unique<SnippetSearch>(library->store()));
            sources.push_back({&library->store(), QString::fromStdString(library->name())});
            m_libraryStoreSubscriptions.push_back(library->store().snippetsChanged().subscribe([this] {
                if (isVisible()) {
                    refresh();
                }
            }));
        }
    }
    m_model->setLibraries(std::move(sources));
    // Where a snippet comes from is shown only when there is more than one place; the content
    // keeps the room that is left.
    const bool named = !m_librarySearches.empty();
    // With names shown, the spare width goes to the content section instead of the last one, and
    // the library section is given its own width.
    m_list->header()->setStretchLastSection(!named);
    if (named) {
        m_list->header()->setSectionResizeMode(SnippetPickerModel::kContentColumn, QHeaderView::Stretch);
        m_list->header()->resizeSection(SnippetPickerModel::kLibraryColumn, kLibraryWidthPixels);
    } else {
        m_list->header()->setSectionResizeMode(SnippetPickerModel::kContentColumn, QHeaderView::Interactive);
    }
}

SnippetPicker::~SnippetPicker() = default;

void SnippetPicker::present(std::optional<QRect> caret)
{
    m_focusLoss.reset();
    m_search->clear();
    // Called outright because clearing an already empty field emits no textChanged, and the stores
    // may have changed while the window was hidden.
    refresh();
    // Placed before it is shown, so it does not appear elsewhere first and jump.
    PopupPlacement::moveNear(*this, caret, size());
    show();
    raise();
    activateWindow();
    m_search->setFocus(Qt::OtherFocusReason);
    m_warmUp->start();
}

void SnippetPicker::hideEvent(QHideEvent* event)
{
    // No warming up while hidden; present starts the timer again.
    m_warmUp->stop();
    QWidget::hideEvent(event);
}

void SnippetPicker::refresh()
{
    // The user's own matches first, then each library's, as their snippets take precedence.
    const std::string query = m_search->text().toStdString();
    std::vector<SnippetPickerModel::Row> rows;
    // Source 0 is the user's own store, and library n in the list is source n + 1.
    for (const std::size_t position : m_searchIndex.search(query, kMaxRows)) {
        rows.push_back({0, position});
    }
    for (std::size_t source = 0; source < m_librarySearches.size() && rows.size() < kMaxRows; ++source) {
        // All sources share one limit: were kMaxRows 10, 7 own matches would leave 3 for the first
        // library. The limit is worked out once per library, before its rows are added.
        for (const std::size_t position : m_librarySearches[source]->search(query, kMaxRows - rows.size())) {
            rows.push_back({source + 1, position});
        }
    }
    m_model->setRows(std::move(rows));
    const bool any = m_model->rowCount() > 0;
    m_list->setVisible(any);
    m_empty->setVisible(!any);
    if (any) {
        // The first row becomes current, so Enter takes the top match without any arrow key.
        m_list->setCurrentIndex(m_model->index(0, 0));
    }
}

void SnippetPicker::moveBy(int rows)
{
    const int count = m_model->rowCount();
    // Besides having nothing to move to, an empty list would give clamp an upper bound below its
    // lower one.
    if (count == 0) {
        return;
    }
    const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : 0;
    // Stops at the ends without wrapping: in 4 rows, a page down from row 2 lands on row 3.
    const int next = std::clamp(current + rows, 0, count - 1);
    m_list->setCurrentIndex(m_model->index(next, 0));
    m_list->scrollTo(m_list->currentIndex());
}

void SnippetPicker::choose()
{
    const Snippet* snippet =
        m_list->currentIndex().isValid() ? m_model->snippetAt(m_list->currentIndex().row()) : nullptr;
    // With nothing to choose the window stays open, so Enter on an empty list does nothing.
    if (snippet == nullptr) {
        return;
    }
    // The id is copied out first, so the snippet pointer is not needed once the window hides and
    // receivers run.
    const QString id = QString::fromStdString(snippet->id.toString());
    m_focusLoss.reset();
    hide();
    emit chosen(id);
}

// The Escape way out; a loss of focus goes through abandon, so receivers can tell the two apart.
void SnippetPicker::cancel()
{
    m_focusLoss.reset();
    hide();
    emit cancelled();
}

void SnippetPicker::abandon()
{
    m_focusLoss.reset();
    hide();
    emit abandoned();
}

// Returning true keeps a handled key from the line edit; other keys go on to it and edit the
// search.
bool SnippetPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            moveBy(-1);
            return true;
        case Qt::Key_Down:
            moveBy(1);
            return true;
        case Qt::Key_PageUp:
            moveBy(-kPageRows);
            return true;
        case Qt::Key_PageDown:
            moveBy(kPageRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            return true;
        case Qt::Key_Escape:
            cancel();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SnippetPicker::keyPressEvent(QKeyEvent* event)
{
    // Catches an Escape that reaches the window itself and not the search field's filter.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SnippetPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The tracker is handed each change event and decides whether the focus is really lost.
    if (m_focusLoss.lost(*this, event)) {
        abandon();
    }
}

} // namespace wf
