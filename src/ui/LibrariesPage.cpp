/*
 * Lets the user edit the list of extra snippets files in the preferences. The edits work on
 * m_choices, a copy taken from the settings by load() and written back by apply(), and the table
 * is redrawn from it, row i showing entry i. The State column comes from the open libraries
 * instead, matched by path and refreshed whenever one of them, or the set of them, changes.
 * Adding, removing and moving change m_choices first and then redraw, because the buttons are
 * worked out from its size.
 */
#include "ui/LibrariesPage.h"

#include "app/SnippetLibraries.h"
#include "model/SnippetFileSync.h"
#include "model/SnippetStore.h"
#include "ui/PreferencesDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>
#include <utility>

namespace wf {

namespace {

// The same file however it was reached: through links, dots or a trailing slash.
std::filesystem::path sameFile(const std::filesystem::path& path)
{
    // The weak form also accepts a path whose last parts do not exist, and the error code keeps a
    // failure from throwing.
    std::error_code ignored;
    return std::filesystem::weakly_canonical(path, ignored);
}

} // namespace

// Builds the widgets and wires them up; the rows come later, with load(). The libraries may be
// null, which leaves the State column empty; otherwise they are kept as a bare pointer and must
// outlive the page.
LibrariesPage::LibrariesPage(std::filesystem::path ownFile, SnippetLibraries* libraries, QWidget* parent)
    : QWidget(parent), m_ownFile(std::move(ownFile)), m_table(new QTableWidget(0, 3, this)),
      m_add(new QPushButton(QStringLiteral("Add\u2026"), this)),
      m_remove(new QPushButton(QStringLiteral("Remove"), this)),
      m_up(new QPushButton(QStringLiteral("Move Up"), this)),
      m_down(new QPushButton(QStringLiteral("Move Down"), this)), m_problem(new QLabel(this)),
      m_unreadable(new QLabel(this)), m_libraries(libraries)
{
    setObjectName(QStringLiteral("librariesPage"));
    auto* rows = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Snippets files beside your own, such as a team\u2019s file in a "
                                  "shared folder or a git checkout. Their snippets expand like yours; "
                                  "when two share an abbreviation, yours comes first, then these in "
                                  "their order. Wrenfold never writes a read-only one, and removing "
                                  "one here leaves its file as it is."),
                   this);
    intro->setWordWrap(true);
    rows->addWidget(intro);
    m_table->setObjectName(QStringLiteral("libraries"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Read Only"), QStringLiteral("State")});
    m_table->horizontalHeader()->setSectionResizeMode(kPathColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(kReadOnlyColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(kStateColumn, QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be typed into, yet the Read Only box can still be clicked, since that depends
    // on the item's flags and not on an edit trigger.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows->addWidget(m_table, 1);
    m_problem->setObjectName(QStringLiteral("librariesProblem"));
    m_problem->setWordWrap(true);
    // The messages quote file paths, which must not be read as markup.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->hide();
    rows->addWidget(m_problem);
    m_unreadable->setObjectName(QStringLiteral("librariesUnreadable"));
    m_unreadable->setWordWrap(true);
    m_unreadable->setTextFormat(Qt::PlainText);
    m_unreadable->hide();
    rows->addWidget(m_unreadable);
    m_add->setObjectName(QStringLiteral("addLibrary"));
    m_remove->setObjectName(QStringLiteral("removeLibrary"));
    m_remove->setEnabled(false);
    m_up->setObjectName(QStringLiteral("moveLibraryUp"));
    m_down->setObjectName(QStringLiteral("moveLibraryDown"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    rows->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &LibrariesPage::chooseFile);
    // With no current row the table gives -1, which removeRow() and moveRow() turn away
    // themselves.
    connect(m_remove, &QPushButton::clicked, this, [this] { removeRow(m_table->currentRow()); });
    connect(m_up, &QPushButton::clicked, this, [this] { moveRow(m_table->currentRow(), -1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveRow(m_table->currentRow(), 1); });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { redrawButtons(); });
    // itemChanged also comes when the code puts items in, so m_redrawing marks those moments and
    // only a click by the user gets through.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_redrawing && item->column() == kReadOnlyColumn) {
            readOnlyToggled(item->row(), item->checkState() == Qt::Checked);
        }
    });
    if (m_libraries) {
        m_librariesSubscription = m_libraries->changed().subscribe([this] { followLibraries(); });
        followLibraries();
    }
}

// Puts a new page into the preferences with its load and apply steps. Both hold the bare page
// pointer, so they may run only while the page exists. The apply step has no problem to report, as
// addFile() checks files when they are added.
void LibrariesPage::addTo(PreferencesDialog& preferences, std::filesystem::path ownFile,
                          SnippetLibraries* libraries)
{
    auto* page = new LibrariesPage(std::move(ownFile), libraries);
    preferences.addPage(
        page, QStringLiteral("Libraries"), [page](const Settings& settings) { page->load(settings); },
        [page](Settings& settings) -> std::optional<QString> {
            page->apply(settings);
            return std::nullopt;
        });
}

// Replaces whatever was edited here with the list in the settings, and takes away a message left
// from an earlier attempt to add a file.
void LibrariesPage::load(const Settings& settings)
{
    m_choices = settings.libraries();
    m_problem->hide();
    redraw();
}

void LibrariesPage::apply(Settings& settings) const
{
    // An unchanged list is not set again, so applying the other pages does not touch the
    // libraries.
    if (m_choices != settings.libraries()) {
        settings.setLibraries(m_choices);
    }
}

// Adds a file at the end of the list and selects it, or shows why not and returns the same text. A
// refused file leaves m_choices and the table as they were.
std::optional<QString> LibrariesPage::addFile(const QString& path, bool readOnly)
{
    const QFileInfo info(path);
    std::optional<QString> problem;
    // The first check that fails gives the message. Cheap checks on the path come before the file
    // is read, and the size is looked at before readFile(), so a large file is never read here and
    // hold up the window.
    if (!info.isFile()) {
        problem = QStringLiteral("\u201C%1\u201D is not a file. Choose a snippets file (.json) to add.")
                      .arg(QDir::toNativeSeparators(path));
    } else if (!m_ownFile.empty() && sameFile(path.toStdString()) == sameFile(m_ownFile)) {
        problem = QStringLiteral("That is your own snippets file; its snippets are in use already.");
    } else if (info.size() <= SnippetFileSync::kReadInPlaceBytes &&
               !SnippetStore::readFile(path.toStdString()).snippets) {
        // A larger file is read on the library's own thread once added; the State column tells.
        problem = QStringLiteral("\u201C%1\u201D does not hold snippets Wrenfold can read. Choose a snippets "
                                 "file in Wrenfold\u2019s format, such as one made with Export\u2026")
                      .arg(QDir::toNativeSeparators(path));
    } else if (std::any_of(m_choices.begin(), m_choices.end(), [&path](const LibraryChoice& choice) {
                   return sameFile(choice.path) == sameFile(path.toStdString());
               })) {
        problem = QStringLiteral("That file is in the list already.");
    }
    if (problem) {
        m_problem->setText(*problem);
        m_problem->show();
        return problem;
    }
    m_problem->hide();
    // The path is made absolute, so it does not depend on the working directory, but links in it
    // are kept. That is why the checks above compare through sameFile() and not the stored text.
    m_choices.push_back(LibraryChoice{.path = info.absoluteFilePath().toStdString(), .readOnly = readOnly});
    redraw();
    m_table->setCurrentCell(static_cast<int>(m_choices.size()) - 1, kPathColumn);
    return std::nullopt;
}

void LibrariesPage::removeRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_choices.size())) {
        return;
    }
    m_choices.erase(m_choices.begin() + row);
    // Needed for the buttons as well as the rows: with three files, removing row 1 can leave row 1
    // current, so no change of cell is signalled, yet it is now the last and Move Down must go
    // grey.
    redraw();
}

// Swaps a library with its neighbour, step being -1 for up and 1 for down. The order matters, as
// it decides whose snippet comes first when abbreviations are shared.
void LibrariesPage::moveRow(int row, int step)
{
    const int target = row + step;
    // The row is checked as well as the target: with nothing selected, moving down gives row -1
    // and target 0, which alone would look valid.
    if (row < 0 || target < 0 || target >= static_cast<int>(m_choices.size())) {
        return;
    }
    std::swap(m_choices[static_cast<std::size_t>(row)], m_choices[static_cast<std::size_t>(target)]);
    redraw();
    // The selection follows the moved file, so repeated clicks carry the same one further; the
    // change of cell also brings the buttons up to date.
    m_table->setCurrentCell(target, kPathColumn);
}

// Allows just the moves that moveRow() would carry out. Of three files, row 0 can only go down,
// row 2 only up, and row 1 both ways.
void LibrariesPage::redrawButtons()
{
    const int row = m_table->currentRow();
    const bool chosen = row >= 0 && row < static_cast<int>(m_choices.size());
    m_remove->setEnabled(chosen);
    m_up->setEnabled(chosen && row > 0);
    m_down->setEnabled(chosen && row + 1 < static_cast<int>(m_choices.size()));
}

void LibrariesPage::chooseFile()
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Add a Snippets File"), QDir::homePath(),
                                   QStringLiteral("JSON (*.json)"));
    dialog->setObjectName(QStringLiteral("addLibraryDialog"));
    // The dialog outlives this method, because open() returns at once, so it frees itself when
    // closed. The answer comes through fileSelected, which a cancelled dialog does not send.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // A file the user cannot write can only be read.
        addFile(path, !QFileInfo(path).isWritable());
    });
    dialog->open();
}

// Only the choice is updated, since the box already shows the new state; the settings learn of it
// in apply().
void LibrariesPage::readOnlyToggled(int row, bool readOnly)
{
    if (row >= 0 && row < static_cast<int>(m_choices.size())) {
        m_choices[static_cast<std::size_t>(row)].readOnly = readOnly;
    }
}

// Makes the table match m_choices, then refreshes the states and buttons. Putting a new item in a
// cell deletes the old one, so no pointer to an item may be kept across a call.
void LibrariesPage::redraw()
{
    m_redrawing = true;
    m_table->setRowCount(static_cast<int>(m_choices.size()));
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        const auto row = static_cast<int>(i);
        auto* path =
            new QTableWidgetItem(QDir::toNativeSeparators(QString::fromStdString(m_choices[i].path)));
        path->setToolTip(path->text());
        m_table->setItem(row, kPathColumn, path);
        auto* readOnly = new QTableWidgetItem();
        readOnly->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        readOnly->setCheckState(m_choices[i].readOnly ? Qt::Checked : Qt::Unchecked);
        // The cell holds a box without text, so a screen reader is given words for it.
        readOnly->setData(Qt::AccessibleTextRole, QStringLiteral("Read only"));
        m_table->setItem(row, kReadOnlyColumn, readOnly);
    }
    // Lowered before redrawStates(), which raises and lowers the flag for itself.
    m_redrawing = false;
    redrawStates();
    redrawButtons();
}

// Runs at the start and whenever the set of libraries changes, to listen to the ones there now.
void LibrariesPage::followLibraries()
{
    // Starts afresh, or each change of the set would pile up another subscription for the
    // libraries that stayed.
    m_stateSubscriptions.clear();
    for (const auto& library : m_libraries->all()) {
        m_stateSubscriptions.push_back(library->stateChanged().subscribe([this] { redrawStates(); }));
    }
    redrawStates();
}

// Fills the State column alone, so a library that finishes reading does not disturb the paths,
// boxes or selection.
void LibrariesPage::redrawStates()
{
    QStringList unreadable;
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        // One just listed here has no state until the preferences are applied and it opens.
        const SnippetLibrary* open = nullptr;
        for (std::size_t j = 0; m_libraries && j < m_libraries->all().size(); ++j) {
            // Compared as plain text, without sameFile(), so the disk is not asked again at every
            // change of state.
            if (m_libraries->all()[j]->choice().path == m_choices[i].path) {
                open = m_libraries->all()[j].get();
            }
        }
        auto* state = new QTableWidgetItem();
        state->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Loading is asked about before any problem or count, so a library still being read shows
        // neither.
        if (!open) {
            state->setText(QString());
        } else if (!open->store().isLoaded()) {
            state->setText(QStringLiteral("Reading\u2026"));
        } else if (const auto& problem = open->unreadable()) {
            state->setText(QStringLiteral("Cannot be read"));
            state->setIcon(QIcon::fromTheme(QStringLiteral("dialog-warning")));
            state->setToolTip(QString::fromStdString(*problem));
            unreadable << QString::fromStdString(*problem);
        } else {
            const auto count = static_cast<int>(open->store().snippets().size());
            state->setText(count == 1 ? QStringLiteral("1 snippet")
                                      : QStringLiteral("%1 snippets").arg(count));
        }
        m_redrawing = true;
        m_table->setItem(static_cast<int>(i), kStateColumn, state);
        m_redrawing = false;
    }
    // The same problems are repeated in full below the table, since a tooltip is seen only by
    // pointing at the cell. With none, the label takes no room.
    m_unreadable->setText(unreadable.join(QStringLiteral("\n\n")));
    m_unreadable->setVisible(!unreadable.isEmpty());
}

} // namespace wf
