#pragma once

#include "engine/SnippetSearch.h"
#include "model/SnippetStore.h"
#include "platform/ChangeSignal.h"
#include "ui/FocusLossWatch.h"

#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;
class QTreeView;

namespace wf {

class SnippetLibraries;
class SnippetPickerModel;

// The small frameless window that finds a snippet by typing: a search field over the ranked
// list. Up and Down move, Enter chooses, Escape gives up, and so does leaving the window.
class SnippetPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPixels = 600;
    static constexpr int kHeightPixels = 340;
    // More rows than anyone scrolls through; the search ranks the best first.
    static constexpr std::size_t kMaxRows = 200;
    // Snippets whose texts are folded per idle moment while the window is open (about 1 ms), so
    // the first typed key rarely waits for them.
    static constexpr std::size_t kWarmUpSliceSnippets = 2000;

    // Searches the user's store and, when given, every library after it.
    explicit SnippetPicker(SnippetStore& store, SnippetLibraries* libraries = nullptr,
                           QWidget* parent = nullptr);
    ~SnippetPicker() override;

    // Shows an empty search, below the caret when it is known, else at the pointer, else in the
    // middle of the screen, always whole on one screen.
    void present(std::optional<QRect> caret);

    QLineEdit* searchField() const { return m_search; }
    QTreeView* list() const { return m_list; }

signals:
    void chosen(const QString& snippetId);
    // Escape: the user goes back to where they were.
    void cancelled();
    // The window lost the focus to another the user chose: it stays there.
    void abandoned();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void followLibraries();
    void moveBy(int rows);
    void choose();
    void cancel();
    void abandon();

    SnippetStore& m_store;
    SnippetSearch m_searchIndex;
    SnippetPickerModel* m_model;
    QLineEdit* m_search;
    QTreeView* m_list;
    QLabel* m_empty;
    QTimer* m_warmUp;
    FocusLossWatch m_focusLoss;
    ChangeSignal::Subscription m_storeSubscription;
    SnippetLibraries* m_libraries;
    std::vector<std::unique_ptr<SnippetSearch>> m_librarySearches;
    std::vector<ChangeSignal::Subscription> m_libraryStoreSubscriptions;
    ChangeSignal::Subscription m_librariesSubscription;
};

} // namespace wf
