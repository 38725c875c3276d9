#pragma once

#include "app/AppController.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QListView;
class QStackedWidget;
class QTimer;

namespace wf {

class AccessSettingsOpener;
class FileNoticeBanner;
class ImportProgressBar;
class ImportTask;
class SnippetDetail;
class SnippetFilterModel;
class SnippetListModel;

// The editor window's content: the searchable list beside the form of the selected snippet,
// import and export, and a banner while input access is missing.
class EditorView : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kSidebarMinimumWidthPixels = 220;
    static constexpr int kSidebarIdealWidthPixels = 260;
    static constexpr int kDetailIdealWidthPixels = 620;
    static constexpr int kBannerMarginPixels = 10;
    // How often the import's progress is redrawn while it runs.
    static constexpr int kImportProgressMilliseconds = 100;

    EditorView(AppController& controller, AccessSettingsOpener& settingsOpener, QWidget* parent = nullptr);

    const std::optional<Uuid>& selection() const { return m_selection; }
    // The store of the selected snippet: the user's own or a library's.
    SnippetStore* selectionStore() const { return m_selectionStore; }
    // Selects the snippet of that store, as a click on its row would.
    void select(const Uuid& id, SnippetStore& store);
    // A copy of the selected snippet goes to the end of the other store's list, with a fresh id;
    // a move takes it out of its own as well. Neither is offered into a read-only library.
    void copySelectedTo(SnippetStore& target);
    void moveSelectedTo(SnippetStore& target);
    // Where a new snippet goes: the library shown alone when Wrenfold may write it, else the
    // user's own file.
    SnippetStore& newSnippetStore() const;
    // Where the running backend cannot read the clipboard, the snippet form says so.
    void setClipboardReadable(bool readable);
    void setFormattingCarried(bool carried);
    // What happened to the snippets file, in the banner until dismissed.
    void showFileNotice(const QString& text);

private:
    void redraw();
    // Shows the selected snippet's row as selected when the search lets it be seen.
    void redrawSelection();
    void redrawDetail();
    void listSelectionChanged();
    void addSnippet();
    void removeSnippet();
    void redrawLibraries();
    void fillTransferMenu(QMenu* menu, bool moving);
    // The clashes with the snippet's own store, and with every other one named by library.
    std::vector<std::string> conflictsOf(const Snippet& snippet) const;
    void importFile();
    // Reads and decodes on another thread; the merge follows on this one.
    void importFrom(const QString& path);
    void importFinished(ImportTask* task, const QString& path);
    void cancelImport();
    void endImport();
    void exportFile();
    void exportTo(const QString& path);
    void showAlert(const QString& text, const QString& details);
    QWidget* makeSidebar();
    QWidget* makeEmptyState();
    QFrame* makeBanner();

    AppController& m_controller;
    AccessSettingsOpener& m_settingsOpener;
    SnippetStore& m_store;
    std::optional<Uuid> m_selection;
    SnippetStore* m_selectionStore = nullptr;
    // Selection changes now are the program's, not the user's.
    bool m_redrawing = false;
    int m_scrolledBeforeReset = 0;
    // The clashes of the snippet shown, kept until an abbreviation or enabled flag changes.
    std::vector<std::string> m_conflicts;
    Uuid m_conflictsOf;
    bool m_conflictsStale = true;
    SnippetListModel* m_rows = nullptr;
    SnippetFilterModel* m_shownRows = nullptr;
    QLineEdit* m_searchField = nullptr;
    QComboBox* m_libraryFilter = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_moveAction = nullptr;
    QListView* m_list = nullptr;
    QStackedWidget* m_detailColumn = nullptr;
    QWidget* m_emptyState = nullptr;
    SnippetDetail* m_detail = nullptr;
    FileNoticeBanner* m_fileNotice = nullptr;
    QFrame* m_banner = nullptr;
    QAction* m_importAction = nullptr;
    ImportProgressBar* m_importProgress = nullptr;
    QTimer* m_importPoll = nullptr;
    // The import at work; a cancelled one is let go and ends by itself.
    ImportTask* m_import = nullptr;
    ChangeSignal::Subscription m_controllerSubscription;
    ChangeSignal::Subscription m_librariesSubscription;
};

} // namespace wf
