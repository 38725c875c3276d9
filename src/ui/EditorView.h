#pragma once

#include "app/AppController.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"

#include <QMainWindow>

#include <optional>
#include <vector>

class QFrame;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace wf {

class AccessSettingsOpener;
class SnippetDetail;

// The editor window's content: the searchable list beside the form of the selected snippet,
// import and export, and a banner while input access is missing.
class EditorView : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kSidebarMinimumWidthPixels = 220;
    static constexpr int kSidebarIdealWidthPixels = 260;
    static constexpr int kDetailIdealWidthPixels = 620;
    static constexpr int kBannerMarginPixels = 10;

    EditorView(AppController& controller, AccessSettingsOpener& settingsOpener, QWidget* parent = nullptr);

    const std::optional<Uuid>& selection() const { return m_selection; }
    // Where the running backend cannot read the clipboard, the snippet form says so.
    void setClipboardReadable(bool readable);

private:
    void redraw();
    void redrawList();
    void redrawDetail();
    void listSelectionChanged();
    void addSnippet();
    void removeSnippet();
    void importFile();
    void importFrom(const QString& path);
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
    QString m_search;
    std::vector<Uuid> m_shownIds;
    // What each row shows, so a redraw touches only the rows whose snippet changed.
    std::vector<std::optional<Snippet>> m_shownRows;
    bool m_redrawing = false;
    QLineEdit* m_searchField = nullptr;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_detailColumn = nullptr;
    QWidget* m_emptyState = nullptr;
    SnippetDetail* m_detail = nullptr;
    QFrame* m_banner = nullptr;
    ChangeSignal::Subscription m_storeSubscription;
    ChangeSignal::Subscription m_controllerSubscription;
};

} // namespace wf
