/*
 * Builds the main window, in which snippets from the user's own store and from the libraries are
 * listed, searched, edited, copied, moved, imported and exported. The selection is an id together
 * with its store, and the list and the form are both drawn from that pair. A choice in the list
 * goes through listSelectionChanged() to the form, an edit in the form goes to the store, and
 * store changes come back through the row model to redraw(). m_redrawing tells the view's own
 * selection moves from the user's. An import runs as a separate task, and m_import names the one
 * whose result is still wanted.
 */
#include "ui/EditorView.h"

#include "model/SnippetCodec.h"
#include "model/import/ImportSummary.h"
#include "model/import/SnippetImporter.h"
#include "text/Graphemes.h"
#include "ui/AccessSettingsOpener.h"
#include "ui/BackupRestoreDialog.h"
#include "ui/ExportFile.h"
#include "ui/FileNoticeBanner.h"
#include "ui/ImportProgressBar.h"
#include "ui/ImportTask.h"
#include "ui/SaveErrorBanner.h"
#include "ui/SnippetDetail.h"
#include "ui/SnippetFilterModel.h"
#include "ui/SnippetListModel.h"
#include "ui/SnippetListView.h"
#include "ui/SnippetRowDelegate.h"
#include "ui/SymbolImage.h"
#include "ui/Typography.h"
#include "ui/WarningAlert.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wf {

namespace {

constexpr int kEmptyStateImagePixels = 48;
constexpr int kBannerImagePixels = 18;
constexpr double kEmptyStateTitleScale = 1.4;
const QString kJsonFilter = QStringLiteral("JSON (*.json)");
// Other expanders' files too: espanso's YAML, AutoKey's phrase texts; any name, told by content.
const QStringList kImportFilters{QStringLiteral("Snippets (*.json *.yml *.yaml *.txt)"),
                                 QStringLiteral("All files (*)")};
const QString kExportName = QStringLiteral("Wrenfold Snippets.json");

QString quotedName(const QString& path)
{
    // Only the last part of the path is shown: "/home/me/work.json" becomes “work.json”.
    return QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
}

// An error description as a sentence of its own: capital first, full stop last.
QString sentence(QString text)
{
    // "permission denied" becomes "Permission denied.", while a text ending in "!" or "?" keeps
    // its ending. The check for an empty text comes first because text[0] and back() need a
    // character.
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
        if (!QStringLiteral(".!?").contains(text.back())) {
            text += QLatin1Char('.');
        }
    }
    return text;
}

QLabel* makePlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses the format and would render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

EditorView::EditorView(AppController& controller, AccessSettingsOpener& settingsOpener, QWidget* parent)
    : QMainWindow(parent), m_controller(controller), m_settingsOpener(settingsOpener),
      m_store(controller.store()), m_rows(new SnippetListModel(m_store, &controller.libraries(), this)),
      m_shownRows(new SnippetFilterModel(*m_rows, this))
{
    QToolBar* toolbar = addToolBar(QStringLiteral("Snippets"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Otherwise a right click would bring up the main window's own menu, from which the toolbar
    // can be hidden.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    QAction* newSnippet =
        toolbar->addAction(SymbolImage::tinted(QStringLiteral("plus"), palette().color(QPalette::ButtonText)),
                           QStringLiteral("New snippet"));
    newSnippet->setObjectName(QStringLiteral("newSnippet"));
    newSnippet->setShortcut(QKeySequence::New);
    connect(newSnippet, &QAction::triggered, this, &EditorView::addSnippet);
    m_copyAction = toolbar->addAction(QStringLiteral("Copy to"));
    m_copyAction->setObjectName(QStringLiteral("copyToLibrary"));
    m_copyAction->setMenu(new QMenu(this));
    // Filled at each opening, since the selection and the libraries may have changed since the
    // last one.
    connect(m_copyAction->menu(), &QMenu::aboutToShow, this,
            [this] { fillTransferMenu(m_copyAction->menu(), false); });
    m_moveAction = toolbar->addAction(QStringLiteral("Move to"));
    m_moveAction->setObjectName(QStringLiteral("moveToLibrary"));
    m_moveAction->setMenu(new QMenu(this));
    connect(m_moveAction->menu(), &QMenu::aboutToShow, this,
            [this] { fillTransferMenu(m_moveAction->menu(), true); });
    // A click opens the list of places at once.
    for (QAction* transfer : {m_copyAction, m_moveAction}) {
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(transfer))) {
            button->setPopupMode(QToolButton::InstantPopup);
        }
    }

    auto* spacer = new QWidget(toolbar);
    // Takes up the free width, which pushes the actions added after it to the far end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    m_importAction = toolbar->addAction(QStringLiteral("Import\u2026"));
    m_importAction->setObjectName(QStringLiteral("import"));
    connect(m_importAction, &QAction::triggered, this, &EditorView::importFile);
    QAction* restoreAction = toolbar->addAction(QStringLiteral("Restore from Backup\u2026"));
    restoreAction->setObjectName(QStringLiteral("restoreFromBackup"));
    connect(restoreAction, &QAction::triggered, this, [this] {
        auto* dialog = new BackupRestoreDialog(m_controller.backups(), m_store, this);
        dialog->setObjectName(QStringLiteral("restoreDialog"));
        // Opened with show(), not exec(), so the handler returns at once and no nested event loop
        // runs. The dialog therefore has to delete itself when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    });
    QAction* exportAction = toolbar->addAction(QStringLiteral("Export\u2026"));
    exportAction->setObjectName(QStringLiteral("export"));
    connect(exportAction, &QAction::triggered, this, &EditorView::exportFile);

    auto* content = new QWidget(this);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);

    auto* split = new QSplitter(Qt::Horizontal, content);
    split->setChildrenCollapsible(false);
    QWidget* sidebar = makeSidebar();
    split->addWidget(sidebar);
    m_detailColumn = new QStackedWidget(split);
    m_detailColumn->setObjectName(QStringLiteral("detailColumn"));
    m_emptyState = makeEmptyState();
    m_detailColumn->addWidget(m_emptyState);
    m_detail = new SnippetDetail(m_detailColumn);
    m_detail->setObjectName(QStringLiteral("snippetDetail"));
    // The user's own snippets are searched before the libraries, in the libraries' order, so the
    // first match wins. The comparison is exact, unlike the canonical one in conflictsOf(). The
    // result points at a snippet held by a store, so it is not for keeping across changes to that
    // store.
    m_detail->setSnippetLookup([this](std::string_view abbreviation) -> const Snippet* {
        for (const Snippet& snippet : m_store.snippets()) {
            if (snippet.abbreviation == abbreviation) {
                return &snippet;
            }
        }
        for (const auto& library : m_controller.libraries().all()) {
            for (const Snippet& snippet : library->store().snippets()) {
                if (snippet.abbreviation == abbreviation) {
                    return &snippet;
                }
            }
        }
        return nullptr;
    });
    m_detailColumn->addWidget(m_detail);
    split->addWidget(m_detailColumn);
    // Extra width goes to the detail column; the sidebar keeps its own when the window grows.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({kSidebarIdealWidthPixels, kDetailIdealWidthPixels});
    rows->addWidget(split, 1);

    m_importProgress = new ImportProgressBar(content);
    connect(m_importProgress, &ImportProgressBar::cancelRequested, this, &EditorView::cancelImport);
    rows->addWidget(m_importProgress);
    m_importPoll = new QTimer(this);
    m_importPoll->setInterval(kImportProgressMilliseconds);
    // Progress is polled, not signalled. The timer runs from importFrom() to endImport(), and the
    // bar counts in thousandths, so 250 is a quarter done.
    connect(m_importPoll, &QTimer::timeout, this, [this] {
        if (m_import != nullptr) {
            m_importProgress->setPermille(m_import->permille());
        }
    });
    m_banner = makeBanner();
    rows->addWidget(m_banner);
    rows->addWidget(new SaveErrorBanner(m_store, content));
    m_fileNotice = new FileNoticeBanner(content);
    rows->addWidget(m_fileNotice);
    setCentralWidget(content);

    connect(m_detail, &SnippetDetail::edited, this, [this](const Snippet& edited) {
        // An edit counts only while its snippet is still the selected one. m_selectionStore
        // belongs to the current selection, so a late edit of an earlier snippet could otherwise
        // be sent to the wrong store.
        if (m_selection == edited.id && m_selectionStore != nullptr && !m_selectionStore->readOnly()) {
            m_selectionStore->replaceSnippet(edited);
        }
    });
    connect(m_detail, &SnippetDetail::deleteRequested, this, &EditorView::removeSnippet);

    // The rows follow the store by themselves; the selection and the form follow the rows.
    connect(m_rows, &SnippetListModel::storeChanged, this, [this](bool clashesMayDiffer) {
        // Joined with "or", so a later change that leaves clashes alone does not wipe out an
        // earlier one that redrawDetail() has not yet dealt with. With nothing selected, the flag
        // simply waits.
        m_conflictsStale = m_conflictsStale || clashesMayDiffer;
        redraw();
    });
    m_controllerSubscription = m_controller.changed().subscribe([this] { redraw(); });
    m_librariesSubscription = m_controller.libraries().changed().subscribe([this] {
        // The selected store may belong to a library that is gone, so its address is only compared
        // with those still listed and never followed. This must come before redraw(), which calls
        // into m_selectionStore.
        const bool selectionKept =
            m_selectionStore == &m_store ||
            std::any_of(m_controller.libraries().all().begin(), m_controller.libraries().all().end(),
                        [this](const auto& library) { return &library->store() == m_selectionStore; });
        if (!selectionKept) {
            m_selection.reset();
            m_selectionStore = nullptr;
        }
        redrawLibraries();
        redraw();
    });
    // The first filling, done last because it touches the filter box, the list, the form and the
    // banner made above. redrawLibraries() leaves the selection alone, so redraw() follows it,
    // here as in the subscription above.
    redrawLibraries();
    redraw();
}

void EditorView::redrawLibraries()
{
    const auto& libraries = m_controller.libraries().all();
    const SnippetStore* shown = m_shownRows->shownStore();
    // No shown store means all of them. Any other is looked for by address, and if its library has
    // gone the filter falls back to showing everything.
    const bool shownKept = shown == nullptr || shown == &m_store ||
                           std::any_of(libraries.begin(), libraries.end(),
                                       [shown](const auto& library) { return &library->store() == shown; });
    if (!shownKept) {
        shown = nullptr;
        m_shownRows->setShownStore(nullptr);
    }
    // Clearing and refilling the box changes its current index. Without the blocker its handler
    // would run on each such change and reset the shown store to none, losing the user's choice.
    const QSignalBlocker blocker(m_libraryFilter);
    m_libraryFilter->clear();
    m_libraryFilter->addItem(QStringLiteral("All Libraries"), QVariant::fromValue<void*>(nullptr));
    m_libraryFilter->addItem(QStringLiteral("Your Snippets"), QVariant::fromValue<void*>(&m_store));
    for (const auto& library : libraries) {
        m_libraryFilter->addItem(QString::fromStdString(library->name()) +
                                     (library->readOnly() ? QStringLiteral(" (read only)") : QString()),
                                 QVariant::fromValue<void*>(&library->store()));
    }
    // The entries follow the order above: 0 is all libraries, 1 the user's own, and libraries
    // start at 2, so the second library is found at 3. findData() gives -1 for no match, which
    // max() turns into 0. The const_cast is there because the entries hold plain void pointers,
    // and the store is not changed through it.
    m_libraryFilter->setCurrentIndex(
        std::max(0, m_libraryFilter->findData(QVariant::fromValue<void*>(const_cast<SnippetStore*>(shown)))));
    // With no library there is nothing to choose between.
    m_libraryFilter->setVisible(!libraries.empty());
    m_copyAction->setVisible(!libraries.empty());
    m_moveAction->setVisible(!libraries.empty());
}

void EditorView::fillTransferMenu(QMenu* menu, bool moving)
{
    // Also deletes the actions of the last opening, and with them the connections that refer to
    // their target stores.
    menu->clear();
    const auto offer = [this, menu, moving](const QString& name, SnippetStore& target) {
        QAction* action = menu->addAction(name);
        // The place the snippet is already in stays listed but greyed out, and so does every entry
        // when nothing is selected.
        action->setEnabled(m_selectionStore != nullptr && m_selectionStore != &target);
        // Capturing &target refers to the store itself, not to the parameter of this lambda, so it
        // still holds when the action is triggered later.
        connect(action, &QAction::triggered, this,
                [this, moving, &target] { moving ? moveSelectedTo(target) : copySelectedTo(target); });
    };
    offer(QStringLiteral("Your Snippets"), m_store);
    for (const auto& library : m_controller.libraries().all()) {
        if (!library->readOnly()) {
            offer(QString::fromStdString(library->name()), library->store());
        }
    }
}

void EditorView::select(const Uuid& id, SnippetStore& store)
{
    // Id and store are set together before anything is drawn, because the row and the form's
    // snippet are both looked up by the pair. An id paired with another store would find nothing
    // or the wrong entry.
    m_selection = id;
    m_selectionStore = &store;
    redraw();
}

void EditorView::copySelectedTo(SnippetStore& target)
{
    // The same conditions the menu uses are tested again here, along with a target that cannot be
    // written.
    if (!m_selection || m_selectionStore == nullptr || m_selectionStore == &target || target.readOnly()) {
        return;
    }
    const Snippet* chosen = m_selectionStore->find(*m_selection);
    if (chosen == nullptr) {
        return;
    }
    Snippet copy = *chosen;
    // The original stays where it is, so the copy needs an id of its own to be told apart from it.
    // Its use count starts again from zero.
    copy.id = Uuid::random();
    copy.useCount = 0;
    // The selection moves to the copy, by the id of the snippet that append() returns.
    select(target.append(std::move(copy)).id, target);
}

void EditorView::moveSelectedTo(SnippetStore& target)
{
    // The source must be writable as well. Otherwise the snippet would be added to the target but
    // could not be taken out of the source, and would end up in both.
    if (!m_selection || m_selectionStore == nullptr || m_selectionStore == &target || target.readOnly() ||
        m_selectionStore->readOnly()) {
        return;
    }
    const Snippet* chosen = m_selectionStore->find(*m_selection);
    if (chosen == nullptr) {
        return;
    }
    // Added before it is removed: at no moment is it in neither file.
    SnippetStore& source = *m_selectionStore;
    // Kept by value, so that its id is still at hand after the removal below, whatever the stores
    // do with their lists.
    const Snippet moved = target.append(*chosen);
    source.remove(*m_selection);
    // Until this call the selection still names the snippet in the old store, from which it has
    // just been removed.
    select(moved.id, target);
}

SnippetStore& EditorView::newSnippetStore() const
{
    // A writable store shown alone receives new snippets. When all are shown, or the one shown is
    // read only, they go to the user's own. The filter model hands out a const pointer, hence the
    // cast.
    auto* shown = const_cast<SnippetStore*>(m_shownRows->shownStore());
    return shown != nullptr && !shown->readOnly() ? *shown : m_store;
}

std::vector<std::string> EditorView::conflictsOf(const Snippet& snippet) const
{
    // Clashes within the snippet's own store come first and carry no store name; those from other
    // stores get one below.
    std::vector<std::string> conflicts =
        m_selectionStore != nullptr ? m_selectionStore->conflicts(snippet) : m_store.conflicts(snippet);
    // Of two equal abbreviations the one earlier in this order fires: the user's own, then the
    // libraries as listed.
    bool selectedPassed = false;
    // Walks the stores in firing order. selectedPassed turns true at the snippet's own store, so
    // stores before it win and stores after it lose. For ";sig" in library A, an equal one of the
    // user's reads ";sig (your snippets; that one fires first)", and one in a later library B
    // reads ";sig (B; this one fires first)". A clash that is not an equal abbreviation gets the
    // store name alone, as no order decides it.
    const auto addFrom = [&](const SnippetStore& store, const std::string& name) {
        if (&store == m_selectionStore) {
            selectedPassed = true;
            return;
        }
        for (const std::string& abbreviation : store.conflicts(snippet)) {
            const bool same = text::canonicallyEqual(abbreviation, snippet.abbreviation);
            conflicts.push_back(abbreviation + " (" + name +
                                (!same            ? ")"
                                 : selectedPassed ? "; this one fires first)"
                                                  : "; that one fires first)"));
        }
    };
    addFrom(m_store, "your snippets");
    for (const auto& library : m_controller.libraries().all()) {
        addFrom(library->store(), library->name());
    }
    return conflicts;
}

QWidget* EditorView::makeSidebar()
{
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(kSidebarMinimumWidthPixels);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(8, 8, 0, 8);

    m_libraryFilter = new QComboBox(sidebar);
    m_libraryFilter->setObjectName(QStringLiteral("libraryFilter"));
    m_libraryFilter->setAccessibleName(QStringLiteral("Show library"));
    // The entry for all libraries holds a null pointer, which lifts the filter. The selection
    // itself is kept even when its row is filtered out, so the form goes on showing the snippet
    // and the row is marked again once it returns.
    connect(m_libraryFilter, &QComboBox::currentIndexChanged, this, [this] {
        m_shownRows->setShownStore(
            static_cast<const SnippetStore*>(m_libraryFilter->currentData().value<void*>()));
        redrawSelection();
    });
    layout->addWidget(m_libraryFilter);

    m_searchField = new QLineEdit(sidebar);
    m_searchField->setObjectName(QStringLiteral("search"));
    m_searchField->setPlaceholderText(QStringLiteral("Search"));
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_shownRows->setSearch(text);
        redrawSelection();
    });
    layout->addWidget(m_searchField);

    // Rows of one height: the view lays out a hundred thousand without measuring each.
    m_list = new SnippetListView(sidebar);
    m_list->setObjectName(QStringLiteral("snippetList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of its delegate, so the delegate is made a child of the
    // list.
    m_list->setItemDelegate(new SnippetRowDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // While rows come and go the view moves its selection by itself; until the selection is
    // redrawn from the store, those moves are not the user's choice. Connected before the view
    // connects its own handlers, so this runs first.
    connect(m_shownRows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_redrawing = true; });
    // Rows added after every row shown move nothing: the matches a search finds as the texts are
    // folded come so, with nothing redrawn after them.
    connect(m_shownRows, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first) {
                // The signal comes before the insertion, so rowCount() is still the old count.
                // With 10 rows shown, first = 10 appends and leaves the flag as it was, while
                // first = 4 pushes rows down and sets it.
                m_redrawing = m_redrawing || first < m_shownRows->rowCount();
            });
    connect(m_shownRows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_redrawing = true; });
    m_list->setModel(m_shownRows);
    // setModel() creates the selection model, so this connection has to come after it. Another
    // setModel() would bring a new selection model without this connection.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EditorView::listSelectionChanged);
    // A new search starts the rows afresh; the list stays where it was scrolled to.
    connect(m_shownRows, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_scrolledBeforeReset = m_list->verticalScrollBar()->value(); });
    // Connected after setModel(), so the view has handled the reset itself before the position is
    // put back. If fewer rows are left, the scroll bar holds the value within its range.
    connect(m_shownRows, &QAbstractItemModel::modelReset, this,
            [this] { m_list->verticalScrollBar()->setValue(m_scrolledBeforeReset); });
    layout->addWidget(m_list, 1);
    return sidebar;
}

QWidget* EditorView::makeEmptyState()
{
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(empty);
    // This stretch and its equal at the end keep the picture and the texts in the middle of the
    // height.
    layout->addStretch(1);

    const QColor secondary = Typography::secondaryColor(palette());
    auto* image = new QLabel(empty);
    image->setPixmap(SymbolImage::tinted(QStringLiteral("text.cursor"), secondary)
                         .pixmap(QSize(kEmptyStateImagePixels, kEmptyStateImagePixels)));
    image->setAlignment(Qt::AlignHCenter);
    layout->addWidget(image);

    auto* title = makePlainLabel(QStringLiteral("Select a snippet"), empty);
    title->setObjectName(QStringLiteral("emptyTitle"));
    QFont titleFont = title->font();
    // Relative to the default font, so a 10 point font gives a 14 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * kEmptyStateTitleScale);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    auto* description = makePlainLabel(QStringLiteral("Or press + to make a new one."), empty);
    description->setObjectName(QStringLiteral("emptyDescription"));
    QPalette descriptionPalette = description->palette();
    descriptionPalette.setColor(QPalette::WindowText, secondary);
    description->setPalette(descriptionPalette);
    description->setAlignment(Qt::AlignHCenter);
    layout->addWidget(description);
    layout->addStretch(1);
    return empty;
}

QFrame* EditorView::makeBanner()
{
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("accessBanner"));
    // The object name in the selector matters: QLabel is a QFrame too, so a plain "QFrame" rule
    // would also give the labels inside the banner a background and a border.
    banner->setStyleSheet(QStringLiteral("QFrame#accessBanner { background-color: palette(button);"
                                         " border-top: 1px solid palette(mid); }"));
    auto* layout = new QHBoxLayout(banner);
    layout->setContentsMargins(kBannerMarginPixels, kBannerMarginPixels, kBannerMarginPixels,
                               kBannerMarginPixels);

    auto* image = new QLabel(banner);
    image->setPixmap(SymbolImage::tinted(QStringLiteral("exclamationmark.triangle.fill"),
                                         Typography::cautionColor(palette()))
                         .pixmap(QSize(kBannerImagePixels, kBannerImagePixels)));
    layout->addWidget(image, 0, Qt::AlignVCenter);
    layout->addWidget(
        makePlainLabel(QStringLiteral("Wrenfold needs Accessibility access to expand snippets."), banner), 0,
        Qt::AlignVCenter);
    layout->addStretch(1);
    auto* openSettings = new QPushButton(QStringLiteral("Open Settings"), banner);
    openSettings->setObjectName(QStringLiteral("openSettings"));
    openSettings->setAutoDefault(false);
    connect(openSettings, &QPushButton::clicked, this, [this] { m_settingsOpener.open(this); });
    layout->addWidget(openSettings, 0, Qt::AlignVCenter);
    return banner;
}

void EditorView::redraw()
{
    redrawSelection();
    redrawDetail();
    // The banner has no signal of its own. It is brought up to date here, on each redraw,
    // including those the controller's changes cause.
    m_banner->setVisible(!m_controller.hasInputAccess());
}

void EditorView::redrawSelection()
{
    // There are two steps from snippet to row: first the row in the full list, then its place
    // among the rows shown. The index stays invalid when nothing is selected, when the snippet is
    // gone from its store, or when the filter or the search hides it.
    const auto sourceRow = m_selection ? m_rows->rowOf(*m_selection, m_selectionStore) : std::nullopt;
    const QModelIndex shown =
        sourceRow ? m_shownRows->mapFromSource(m_rows->index(*sourceRow)) : QModelIndex();
    // Set while the list is changed from code, so that listSelectionChanged() does not take the
    // change for a click and overwrite the selection being drawn.
    m_redrawing = true;
    if (shown.isValid()) {
        // Both are checked because clearSelection() leaves the current index in place, so a row
        // can be current without being selected. When both already hold, nothing is called, which
        // spares the list a needless scroll to the row.
        if (m_list->currentIndex() != shown || !m_list->selectionModel()->isSelected(shown)) {
            m_list->setCurrentIndex(shown);
        }
    } else {
        m_list->clearSelection();
    }
    // Also ends the state begun by the handlers for rows about to change. After those the flag
    // stays set, and clicks are ignored, until this function has run.
    m_redrawing = false;
}

void EditorView::redrawDetail()
{
    const Snippet* selected =
        m_selection && m_selectionStore != nullptr ? m_selectionStore->find(*m_selection) : nullptr;
    // Reached with nothing selected and also when the store no longer has the snippet; the form is
    // then hidden and not cleared.
    if (selected == nullptr) {
        m_detailColumn->setCurrentWidget(m_emptyState);
        return;
    }
    // A read-only library's snippet is shown, not edited.
    m_detail->setEnabled(!m_selectionStore->readOnly());
    // A pass over the whole list, so only when a clash may have come or gone.
    if (m_conflictsStale || m_conflictsOf != selected->id) {
        // The answer is kept along with the id it was worked out for. Selecting another snippet or
        // a stale flag brings a new pass, while edits that cannot change a clash reuse it.
        m_conflicts = conflictsOf(*selected);
        m_conflictsOf = selected->id;
        m_conflictsStale = false;
    }
    m_detail->display(*selected, m_conflicts);
    m_detailColumn->setCurrentWidget(m_detail);
}

void EditorView::listSelectionChanged()
{
    if (m_redrawing) {
        return;
    }
    const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
    if (chosen.isEmpty()) {
        m_selection.reset();
        m_selectionStore = nullptr;
    } else {
        // The view gives the row among those shown, but snippetAt() and storeAt() count in the
        // full list. If a search leaves only rows 2 and 7, the second shown row, 1, maps back to
        // 7.
        const int row = m_shownRows->mapToSource(chosen.first()).row();
        m_selection = m_rows->snippetAt(row).id;
        m_selectionStore = &m_rows->storeAt(row);
    }
    // The list already shows what the user chose, so only the form is drawn.
    redrawDetail();
}

void EditorView::addSnippet()
{
    SnippetStore& target = newSnippetStore();
    // Shown alone, a read-only library hands the new snippet to the user's file: that list shows.
    if (m_shownRows->shownStore() != nullptr && m_shownRows->shownStore() != &target) {
        // Signals are not blocked here, so the box's own handler switches the rows to the target
        // store.
        m_libraryFilter->setCurrentIndex(m_libraryFilter->findData(QVariant::fromValue<void*>(&target)));
    }
    const Snippet created = target.addNew();
    m_selection = created.id;
    m_selectionStore = &target;
    redraw();
    // Comes after redraw(), which puts the form in front with the new snippet in it. A search
    // still in the field may keep the new row out of the list, but the form shows it even so.
    m_detail->focusAbbreviation();
}

void EditorView::removeSnippet()
{
    // The id and the store are copied before the selection is cleared, since the removal at the
    // end needs both.
    const Uuid id = m_detail->snippet().id;
    SnippetStore* const store = m_selectionStore;
    if (store == nullptr || store->readOnly()) {
        return;
    }
    // Cleared first, so the form never shows a snippet that is going away.
    m_selection.reset();
    m_selectionStore = nullptr;
    store->remove(id);
}

void EditorView::importFile()
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Import Snippets"));
    dialog->setObjectName(QStringLiteral("importDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(kImportFilters);
    connect(dialog, &QFileDialog::fileSelected, this, &EditorView::importFrom);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void EditorView::importFrom(const QString& path)
{
    // One import at a time: a file chosen while another is being read is dropped.
    if (m_import != nullptr) {
        return;
    }
    m_import = new ImportTask(path.toStdString(), this);
    ImportTask* task = m_import;
    // Connected before start(), so the end cannot be missed. The task is captured by itself
    // because m_import may name a later import, or none, by the time it finishes.
    connect(task, &ImportTask::finished, this, [this, task, path] { importFinished(task, path); });
    task->start();
    m_importAction->setEnabled(false);
    m_importProgress->showFor(QFileInfo(path).fileName());
    m_importPoll->start();
}

void EditorView::cancelImport()
{
    if (m_import != nullptr) {
        // Only asks the task to stop. The window is ready for another import at once, and the task
        // is released in importFinished() when it reports its end.
        m_import->cancel();
    }
    endImport();
}

void EditorView::endImport()
{
    // Gives up the pointer without releasing the task, because importFinished() still reads the
    // result after this call.
    m_import = nullptr;
    m_importPoll->stop();
    m_importProgress->hide();
    m_importAction->setEnabled(true);
}

void EditorView::importFinished(ImportTask* task, const QString& path)
{
    // The result of a cancelled import, or of one that another has replaced, is dropped without
    // touching the progress bar, which may by now belong to the newer import.
    if (task != m_import || task->isCancelled()) {
        task->release();
        return;
    }
    endImport();
    // Unreadable and refused files each get their own alert. An error of any other kind ends the
    // import without a message.
    if (const auto* error = std::get_if<ImportError>(&task->result())) {
        if (error->kind == ImportError::Kind::Unreadable) {
            showAlert(QStringLiteral("%1 could not be read.").arg(quotedName(path)),
                      sentence(QString::fromStdString(error->description)) +
                          QStringLiteral(
                              " Check that the file exists and that you may read it, then import it again."));
        } else if (error->kind == ImportError::Kind::Refused) {
            showAlert(
                QStringLiteral("%1 was not imported.").arg(quotedName(path)),
                sentence(QString::fromStdString(error->description)) +
                    QStringLiteral("\n\nNo snippet was changed. Correct the file and import it again."));
        }
        task->release();
        return;
    }
    // The error has been ruled out above, so this std::get finds the list. It is a reference into
    // the task, which must not be released before the last use below.
    const ImportedList& imported = std::get<ImportedList>(task->result());
    ImportSummary& summary = *task->summary();
    // Counted before the merge, against the list as it was. Afterwards the imported snippets would
    // already be in it, and the figures would no longer compare the file with the user's earlier
    // list.
    summary.countAgainst(m_store.snippets());
    m_store.merge(imported.snippets);
    // A file in the program's own format is merged without a summary.
    if (imported.format != SnippetImporter::kOwnFormat) {
        auto* box =
            new QMessageBox(QMessageBox::Information, QStringLiteral("Wrenfold"),
                            QStringLiteral("%1 was imported.").arg(quotedName(path)), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("importSummary"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::PlainText);
        box->setInformativeText(QString::fromStdString(summary.text()));
        // Names and reasons such as "<script>" are shown as written, never as markup.
        if (auto* details = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            // Qt makes this label when the informative text is set, so the search has to follow
            // that call. It goes by a name internal to Qt, and if nothing is found the box is
            // shown all the same.
            details->setTextFormat(Qt::PlainText);
        }
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    // The box holds its own copy of the summary text, so the task can go while the box is still
    // open.
    task->release();
}

void EditorView::exportFile()
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Export Snippets"));
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(kJsonFilter);
    // Added when the user types a name without one: "work" is saved as "work.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(kExportName);
    connect(dialog, &QFileDialog::fileSelected, this, &EditorView::exportTo);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void EditorView::exportTo(const QString& path)
{
    // Covers the user's own store only, whichever library the filter shows. The data is made in
    // full before a file is touched, so a failure here leaves an existing file as it was.
    const auto data = m_store.exportData();
    if (const auto* error = std::get_if<StoreError>(&data)) {
        showAlert(QStringLiteral("The snippets could not be exported."),
                  sentence(QString::fromStdString(error->description)) +
                      QStringLiteral(" No file was written. Please report this problem."));
        return;
    }
    // write() answers with a description of the problem, and an empty one counts as success.
    if (const QString problem = ExportFile::write(path, std::get<std::string>(data)); !problem.isEmpty()) {
        showAlert(QStringLiteral("%1 could not be written.").arg(quotedName(path)),
                  sentence(problem) + QStringLiteral(" Choose another folder or name and export again."));
    }
}

void EditorView::showAlert(const QString& text, const QString& details)
{
    // Does not wait for the user: the caller goes on at once, so importFinished() releases its
    // task while the alert is still on screen.
    auto* alert = WarningAlert::create(this, text, details);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
}

void EditorView::setClipboardReadable(bool readable)
{
    m_detail->setClipboardReadable(readable);
}

void EditorView::setFormattingCarried(bool carried)
{
    m_detail->setFormattingCarried(carried);
}

void EditorView::showFileNotice(const QString& text)
{
    m_fileNotice->show(text);
}

} // namespace wf
