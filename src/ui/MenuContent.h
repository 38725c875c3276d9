#pragma once

#include "app/AppController.h"
#include "platform/ChangeSignal.h"

#include <QMenu>

#include <optional>

class QAction;

namespace wf {

class AccessSettingsOpener;

// The menu of the tray icon (and of the editor where there is no tray): pausing, launch at
// login, the permission while it is missing, the statistics, the editor and quitting.
class MenuContent : public QMenu {
    Q_OBJECT
public:
    MenuContent(AppController& controller, AccessSettingsOpener& settingsOpener, QWidget* parent = nullptr);

signals:
    void openSnippetsRequested();
    void insertSnippetRequested();
    void preferencesRequested();
    void quitRequested();

private:
    void refresh();
    void toggleExclusion();

    AppController& m_controller;
    AccessSettingsOpener& m_settingsOpener;
    QAction* m_allowAccess;
    QAction* m_accessSeparator;
    QAction* m_pause;
    QAction* m_launchAtLogin;
    QAction* m_exclude;
    // The application the exclusion entry was shown for.
    std::optional<AppIdentity> m_excludeApp;
    QAction* m_snippetCount;
    QAction* m_keystrokesSaved;
    ChangeSignal::Subscription m_controllerSubscription;
    ChangeSignal::Subscription m_storeSubscription;
};

} // namespace wf
