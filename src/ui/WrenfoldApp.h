#pragma once

#include "app/AppController.h"
#include "platform/ChangeSignal.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSystemTrayIcon;

namespace wf {

class AccessSettingsOpener;
class DesktopNotifier;
class EditorView;
class MenuContent;
class MenuIcon;
class SingleInstance;
class UnsavedQuitDialog;

// The program as the user meets it: the tray icon with its menu and the one editor window,
// all over the one controller.
class WrenfoldApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kEditorWidthPixels = 880;
    static constexpr int kEditorHeightPixels = 580;

    // Shows the tray icon; where the desktop has no tray, the editor opens at once and carries
    // the menu itself. A later start of the program brings the editor forward.
    WrenfoldApp(std::shared_ptr<AppController> controller, SingleInstance& instance,
                AccessSettingsOpener& settingsOpener, QObject* parent = nullptr);
    ~WrenfoldApp() override;

    // Makes the editor the first time, brings it forward every time; asked while the list is
    // still being read, it opens once the list is in.
    void openEditor();
    // Runs the action now, or once the store's list is in: nothing shows a list not read yet.
    void whenListLoaded(std::function<void()> action);
    // The running backend cannot read the clipboard: the editor's snippet form says so.
    void setClipboardUnreadable() { m_clipboardReadable = false; }
    // Input methods insert plain text only: formatted snippets go in without their formatting.
    void setFormattingUncarried() { m_formattingCarried = false; }
    // Another process holds the program's input-method link (empty: none): every menu says so,
    // and a notice tells the user when one takes it.
    void setLinkHolder(const QString& holder);
    // Tells the user without taking the keyboard focus: a desktop notification (the tray's
    // balloon where the desktop has none); a newer notice of the same topic replaces the older.
    void notify(const QString& topic, const QString& title, const QString& body);
    // Writes what is still waiting to be saved, then ends the event loop; when the save fails,
    // asks first (retry, export or quit anyway).
    void quit();

    EditorView* editor() const { return m_editor.get(); }
    QSystemTrayIcon* tray() const { return m_tray.get(); }
    MenuContent* menu() const { return m_menu.get(); }
    DesktopNotifier* notifier() const { return m_notifier; }

signals:
    // Forwarded from the menu, for the picker and the preferences, which live beside the app.
    void insertSnippetRequested();
    void preferencesRequested();

private:
    void showEditor();
    void showIcon();
    void showMenuAtIcon();
    void tellFileMovedAside();
    void tellOutsideEdit();
    // What a library's outside-edit watch has to say, named by its library.
    void followLibraryNotices();
    // About the snippets file: a notification, and the editor's banner until dismissed.
    void tellAboutTheFile(const QString& title, const QString& text);
    void connectMenu(MenuContent* menu);
    void exportBeforeQuit();

    // Declared in the order they may be torn down backwards: nothing outlives what it shows.
    std::shared_ptr<AppController> m_controller;
    AccessSettingsOpener& m_settingsOpener;
    std::unique_ptr<MenuIcon> m_icon;
    std::unique_ptr<MenuContent> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    DesktopNotifier* m_notifier;
    std::unique_ptr<EditorView> m_editor;
    std::unique_ptr<UnsavedQuitDialog> m_quitDialog;
    bool m_trayAvailable;
    bool m_toldFileMovedAside = false;
    bool m_clipboardReadable = true;
    bool m_formattingCarried = true;
    QString m_linkHolder;
    ChangeSignal::Subscription m_movedAsideSubscription;
    ChangeSignal::Subscription m_outsideEditSubscription;
    ChangeSignal::Subscription m_librariesSubscription;
    std::vector<ChangeSignal::Subscription> m_libraryNoticeSubscriptions;
    ChangeSignal::Subscription m_loadedSubscription;
    std::vector<std::function<void()>> m_afterLoad;
    // The last notice about the snippets file, for an editor made later.
    QString m_fileNotice;
};

} // namespace wf
