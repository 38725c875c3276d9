// The real tray icon, menu and editor over a store in a temporary folder, in the state the
// screenshots show: the samples plus a clash and a disabled row, one snippet selected, input
// access missing. Reports where the tray icon and the open menu are, for the screenshot script.
#include "app/AppController.h"
#include "platform/sim/SimPlatform.h"
#include "ui/AccessSettingsOpener.h"
#include "ui/EditorView.h"
#include "ui/MenuContent.h"
#include "ui/SingleInstance.h"
#include "ui/WrenfoldApp.h"

#include <QApplication>
#include <QListView>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kTrayPollMilliseconds = 200;
constexpr int kMenuSettleMilliseconds = 300;

// Prints one line per rectangle: the name, then x, y, width and height.
void report(const char* what, const QRect& rect)
{
    std::printf("%s %d %d %d %d\n", what, rect.x(), rect.y(), rect.width(), rect.height());
    // Output to a pipe is buffered in blocks and the program keeps running, so without the flush a
    // waiting reader would see nothing.
    std::fflush(stdout);
}

// The use count and the enabled flag keep their defaults.
wf::Snippet made(const char* abbreviation, const char* label, const char* content)
{
    wf::Snippet snippet;
    snippet.abbreviation = abbreviation;
    snippet.label = label;
    snippet.content = content;
    return snippet;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenfold"));
    // The tray icon has to live on when the editor is closed.
    QApplication::setQuitOnLastWindowClosed(false);

    // Declared before everything that uses the folders, so they are deleted last.
    QTemporaryDir data;
    QTemporaryDir runtime;
    wf::SimPlatform platform(std::filesystem::path(data.path().toStdString()));
    const auto controller = wf::AppController::create(platform.services());

    std::vector<wf::Snippet> snippets = controller->store().snippets().toVector();
    // Indexes up to 3 rely on a new store starting with at least four samples.
    snippets[0].useCount = 12;
    snippets[2].useCount = 31;
    snippets[3].enabled = false;
    snippets[3].useCount = 4;
    snippets.push_back(made(".t", "Quick thanks", "Thanks!"));
    snippets.push_back(made(".addr", "", "Wrenfold Ltd\nUnit 4, Mill Lane\nHebden Bridge HX7 8AB"));
    controller->store().setSnippets(snippets);

    wf::SingleInstance instance(runtime.path());
    instance.claim();
    // The opener answers false at once, so no real settings window appears in the scene.
    wf::AccessSettingsOpener settingsOpener(
        *controller, nullptr, [](const std::string&, std::function<void(bool)> done) { done(false); });
    wf::WrenfoldApp ui(controller, instance, settingsOpener);
    ui.openEditor();
    ui.editor()->move(40, 60);
    auto* list = ui.editor()->findChild<QListView*>(QStringLiteral("snippetList"));
    list->setCurrentIndex(list->model()->index(2, 0));

    // aboutToShow fires before the menu is in place, so its geometry is read a little later.
    QObject::connect(ui.menu(), &QMenu::aboutToShow, ui.menu(), [&ui] {
        QTimer::singleShot(kMenuSettleMilliseconds, ui.menu(),
                           [&ui] { report("menu", ui.menu()->geometry()); });
    });
    QTimer trayPoll;
    QObject::connect(&trayPoll, &QTimer::timeout, &trayPoll, [&ui, &trayPoll] {
        // The geometry is not valid until the desktop has placed the icon, hence the polling.
        if (ui.tray()->geometry().isValid() && ui.editor()->isVisible()) {
            // Stops first, so the tray is reported once.
            trayPoll.stop();
            report("tray", ui.tray()->geometry());
        }
    });
    trayPoll.start(kTrayPollMilliseconds);
    return QApplication::exec();
}
