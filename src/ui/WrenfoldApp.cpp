#include "ui/WrenfoldApp.h"

#include "ui/AccessSettingsOpener.h"
#include "ui/DesktopNotifier.h"
#include "ui/EditorView.h"
#include "ui/ExportFile.h"
#include "ui/MenuContent.h"
#include "ui/MenuIcon.h"
#include "ui/SaveFailureNotice.h"
#include "ui/SingleInstance.h"
#include "ui/SymbolImage.h"
#include "ui/UnsavedQuitDialog.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>

#include <utility>

namespace wf {

WrenfoldApp::WrenfoldApp(std::shared_ptr<AppController> controller, SingleInstance& instance,
                         AccessSettingsOpener& settingsOpener, QObject* parent)
    : QObject(parent), m_controller(std::move(controller)), m_settingsOpener(settingsOpener),
      m_icon(std::make_unique<MenuIcon>(*m_controller)),
      m_menu(std::make_unique<MenuContent>(*m_controller, m_settingsOpener)),
      m_tray(std::make_unique<QSystemTrayIcon>()), m_notifier(new DesktopNotifier(m_tray.get(), this)),
      m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    connect(m_notifier, &DesktopNotifier::activated, this, &WrenfoldApp::openEditor);
    connectMenu(m_menu.get());

    showIcon();
    m_tray->setContextMenu(m_menu.get());
    connect(m_icon.get(), &MenuIcon::changed, this, &WrenfoldApp::showIcon);
    // A plain click opens the menu too, as a menu-bar icon does. A click soon after the one
    // before (say, right after choosing from the menu) comes as a double click: the same.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) &&
                    !m_menu->isVisible()) {
                    showMenuAtIcon();
                }
            });
    m_tray->show();

    connect(&instance, &SingleInstance::activationRequested, this, &WrenfoldApp::openEditor);

    SnippetStore& store = m_controller->store();
    m_loadedSubscription = store.listLoaded().subscribe([this] {
        for (const auto& action : std::exchange(m_afterLoad, {})) {
            action();
        }
    });
    auto* saveFailureNotice = new SaveFailureNotice(store, this);
    saveFailureNotice->setObjectName(QStringLiteral("saveFailureNotice"));
    connect(saveFailureNotice, &SaveFailureNotice::failed, this,
            [this](const QString& title, const QString& message) {
                notify(QStringLiteral("save"), title, message);
            });
    m_movedAsideSubscription = store.fileMovedAside().subscribe([this] { tellFileMovedAside(); });
    m_outsideEditSubscription =
        m_controller->fileSync().noticeChanged().subscribe([this] { tellOutsideEdit(); });
    m_librariesSubscription =
        m_controller->libraries().changed().subscribe([this] { followLibraryNotices(); });
    followLibraryNotices();
    if (!m_trayAvailable) {
        openEditor();
    }
    if (store.movedAsidePath()) {
        tellFileMovedAside();
    }
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
WrenfoldApp::~WrenfoldApp() = default;

void WrenfoldApp::whenListLoaded(std::function<void()> action)
{
    if (m_controller->store().isLoaded()) {
        action();
    } else {
        // Each call adds an entry, and entries run in order: two requests to open before the list
        // is in make the editor once and then just bring it forward.
        m_afterLoad.push_back(std::move(action));
    }
}

void WrenfoldApp::openEditor()
{
    whenListLoaded([this] { showEditor(); });
}

void WrenfoldApp::showEditor()
{
    if (!m_editor) {
        m_editor = std::make_unique<EditorView>(*m_controller, m_settingsOpener);
        m_editor->setObjectName(QStringLiteral("editor"));
        m_editor->setClipboardReadable(m_clipboardReadable);
        m_editor->setFormattingCarried(m_formattingCarried);
        if (!m_fileNotice.isEmpty()) {
            m_editor->showFileNotice(m_fileNotice);
        }
        m_editor->setWindowTitle(QStringLiteral("Wrenfold Snippets"));
        m_editor->setWindowIcon(
            QIcon::fromTheme(QStringLiteral("wrenfold"), SymbolImage::icon(QStringLiteral("bolt.fill"))));
        m_editor->resize(kEditorWidthPixels, kEditorHeightPixels);
        if (!m_trayAvailable) {
            // Without a tray the window is the only way in, so it carries the menu.
            auto* menu = new MenuContent(*m_controller, m_settingsOpener, m_editor.get());
            connectMenu(menu);
            menu->setLinkHolder(m_linkHolder);
            m_editor->menuBar()->addMenu(menu);
        }
    }
    if (m_editor->isMinimized()) {
        m_editor->showNormal();
    } else {
        m_editor->show();
    }
    m_editor->raise();
    m_editor->activateWindow();
}

void WrenfoldApp::setLinkHolder(const QString& holder)
{
    if (holder == m_linkHolder) {
        return;
    }
    const bool taken = m_linkHolder.isEmpty() && !holder.isEmpty();
    m_linkHolder = holder;
    m_menu->setLinkHolder(holder);
    if (m_editor) {
        for (auto* menu : m_editor->findChildren<MenuContent*>()) {
            menu->setLinkHolder(holder);
        }
    }
    if (taken) {
        notify(QStringLiteral("link"), QStringLiteral("Wrenfold"), MenuContent::linkHeldNotice(holder));
    }
}

// Serves both the tray's menu and the one in the editor's menu bar, so the two behave alike.
void WrenfoldApp::connectMenu(MenuContent* menu)
{
    connect(menu, &MenuContent::openSnippetsRequested, this, &WrenfoldApp::openEditor);
    connect(menu, &MenuContent::insertSnippetRequested, this, &WrenfoldApp::insertSnippetRequested);
    connect(menu, &MenuContent::preferencesRequested, this, &WrenfoldApp::preferencesRequested);
    connect(menu, &MenuContent::quitRequested, this, &WrenfoldApp::quit);
}

void WrenfoldApp::showIcon()
{
    m_tray->setIcon(m_icon->icon());
    // Refreshed together with the image, so the paused state reaches the tooltip when m_icon
    // reports a change.
    m_tray->setToolTip(m_controller->paused() ? QStringLiteral("Wrenfold (paused)")
                                              : QStringLiteral("Wrenfold"));
}

void WrenfoldApp::showMenuAtIcon()
{
    const QRect icon = m_tray->geometry();
    // Some desktops do not report where the icon is, and the rectangle is then invalid; the menu
    // opens at the pointer instead, as it does when the icon's centre lies on no screen.
    const QScreen* screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (screen == nullptr) {
        m_menu->popup(QCursor::pos());
        return;
    }
    // Dropped from the icon, or raised above it when the panel is at the bottom.
    QPoint corner(icon.left(), icon.bottom() + 1);
    // With a screen whose bottom row is 1079, an icon from 1050 to 1079 and a menu 200 high, the
    // corner starts at 1080; 1280 is past 1079, so it moves to 1050 - 200 = 850.
    if (corner.y() + m_menu->sizeHint().height() > screen->geometry().bottom()) {
        corner.setY(icon.top() - m_menu->sizeHint().height());
    }
    m_menu->popup(corner);
}

void WrenfoldApp::quit()
{
    SnippetStore& store = m_controller->store();
    // Must come before the check, or edits merely waiting for their turn would count as unsaved. A
    // retry from the dialog comes back here and saves again.
    store.saveNow();
    if (!store.hasUnsavedChanges()) {
        QCoreApplication::quit();
        return;
    }
    // Made once so that its signals are connected once; connecting at every failed save would run
    // one retry several times.
    if (!m_quitDialog) {
        m_quitDialog = std::make_unique<UnsavedQuitDialog>(store);
        connect(m_quitDialog.get(), &UnsavedQuitDialog::retryRequested, this, &WrenfoldApp::quit);
        connect(m_quitDialog.get(), &UnsavedQuitDialog::exportRequested, this,
                &WrenfoldApp::exportBeforeQuit);
        connect(m_quitDialog.get(), &UnsavedQuitDialog::quitAnywayRequested, this, &QCoreApplication::quit);
    }
    m_quitDialog->present();
}

void WrenfoldApp::exportBeforeQuit()
{
    // m_quitDialog is set here, because its own exportRequested signal is the way in.
    auto* dialog = new QFileDialog(m_quitDialog.get(), QStringLiteral("Export Snippets"));
    dialog->setObjectName(QStringLiteral("quitExportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    // A name typed without an extension gets one: "mine" is saved as "mine.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(QStringLiteral("Wrenfold Snippets.json"));
    // Cancelling the export returns to the question, so the quit is still the user's to decide.
    connect(dialog, &QFileDialog::rejected, m_quitDialog.get(), [this] { m_quitDialog->present(); });
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // Taken when the path is chosen, not when the dialog opens, so changes made meanwhile are
        // exported too. A failure to produce the data and a failure to write it both end in one
        // text, which is empty on success.
        const auto data = m_controller->store().exportData();
        const QString problem = std::holds_alternative<std::string>(data)
                                    ? ExportFile::write(path, std::get<std::string>(data))
                                    : QString::fromStdString(std::get<StoreError>(data).description);
        if (problem.isEmpty()) {
            QCoreApplication::quit();
            return;
        }
        // Both values go in through one arg call, so a path that itself contains %2 is not filled
        // in again.
        m_quitDialog->present(QStringLiteral("The export to %1 failed: %2.").arg(path, problem));
    });
    dialog->show();
}

void WrenfoldApp::notify(const QString& topic, const QString& title, const QString& body)
{
    m_notifier->notify(topic, title, body);
}

void WrenfoldApp::tellAboutTheFile(const QString& title, const QString& text)
{
    m_fileNotice = text;
    notify(QStringLiteral("snippets-file"), title, text);
    if (m_editor) {
        m_editor->showFileNotice(text);
    }
}

void WrenfoldApp::tellOutsideEdit()
{
    const auto& text = m_controller->fileSync().notice();
    if (!text) {
        return;
    }
    tellAboutTheFile(QStringLiteral("Your snippets file changed"), QString::fromStdString(*text));
}

void WrenfoldApp::followLibraryNotices()
{
    m_libraryNoticeSubscriptions.clear();
    for (const auto& library : m_controller->libraries().all()) {
        SnippetLibrary* const told = library.get();
        m_libraryNoticeSubscriptions.push_back(told->fileSync().noticeChanged().subscribe([this, told] {
            if (const auto& text = told->fileSync().notice()) {
                const QString name = QString::fromStdString(told->name());
                tellAboutTheFile(
                    QStringLiteral("The library \u201C%1\u201D changed").arg(name),
                    QStringLiteral("In the library \u201C%1\u201D (%2): %3")
                        .arg(name, QDir::toNativeSeparators(QString::fromStdString(told->choice().path)),
                             QString::fromStdString(*text)));
            }
        }));
        m_libraryNoticeSubscriptions.push_back(told->stateChanged().subscribe([this, told] {
            if (const auto& text = told->unreadable()) {
                tellAboutTheFile(QStringLiteral("The library \u201C%1\u201D cannot be read")
                                     .arg(QString::fromStdString(told->name())),
                                 QString::fromStdString(*text));
            }
        }));
        m_libraryNoticeSubscriptions.push_back(told->keptAside().subscribe([this, told] {
            if (const auto& text = told->keptAsideNotice()) {
                tellAboutTheFile(QStringLiteral("The library \u201C%1\u201D was kept aside")
                                     .arg(QString::fromStdString(told->name())),
                                 QString::fromStdString(*text));
            }
        }));
    }
}

void WrenfoldApp::tellFileMovedAside()
{
    const auto& kept = m_controller->store().movedAsidePath();
    // A file spoilt by an outside edit is explained with the other outside-edit notices.
    if (m_toldFileMovedAside || !kept || m_controller->fileSync().explainedMoveAside()) {
        return;
    }
    m_toldFileMovedAside = true;
    const QFileInfo keptFile(QString::fromStdString(kept->string()));
    tellAboutTheFile(
        QStringLiteral("Your snippets file could not be read"),
        QStringLiteral(
            "Your snippets file could not be read. Wrenfold kept it as \u201C%1\u201D in %2 and "
            "started with the sample snippets. To get your snippets back, mend that file in a text "
            "editor and import it from the editor window.")
            .arg(keptFile.fileName(), QDir::toNativeSeparators(keptFile.absolutePath())));
}

} // namespace wf
