#pragma once

#include "app/AppController.h"
#include "platform/ChangeSignal.h"

#include <QMenu>
#include <QString>

#include <optional>
#include <vector>

class QAction;

namespace wf {

class AccessSettingsOpener;

// The menu of the tray icon (and of the editor where there is no tray): pausing, launch at
// login, the permission while it is missing, the statistics, the editor and quitting.
class MenuContent : public QMenu {
    Q_OBJECT
public:
    MenuContent(AppController& controller, AccessSettingsOpener& settingsOpener, QWidget* parent = nullptr);

    // Another process holds the link input methods reach the program by (named as the bus says,
    // "python3 (process 4242)"); empty when the program holds it. The access entry says so.
    void setLinkHolder(const QString& holder);
    // What to tell the user while that process holds the link.
    static QString linkHeldNotice(const QString& holder);

signals:
    void openSnippetsRequested();
    void insertSnippetRequested();
    void preferencesRequested();
    void quitRequested();

private:
    void refresh();
    void toggleExclusion();
    void openAccessEntry();

    AppController& m_controller;
    AccessSettingsOpener& m_settingsOpener;
    QAction* m_allowAccess;
    QAction* m_accessSeparator;
    QString m_linkHolder;
    QAction* m_pause;
    QAction* m_launchAtLogin;
    QAction* m_exclude;
    // The application the exclusion entry was shown for.
    std::optional<AppIdentity> m_excludeApp;
    QAction* m_snippetCount;
    QAction* m_keystrokesSaved;
    ChangeSignal::Subscription m_controllerSubscription;
    ChangeSignal::Subscription m_storeSubscription;
    ChangeSignal::Subscription m_librariesSubscription;
    std::vector<ChangeSignal::Subscription> m_libraryStoreSubscriptions;
};

} // namespace wf
