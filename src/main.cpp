// Wrenfold: picks the real platform, builds the controller and the interface, runs the loop.
#include "BuildInfo.h"
#include "CommandLine.h"
#include "app/AppController.h"
#include "platform/linux/ExitHook.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/XdgPaths.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtUrlOpener.h"
#include "platform/x11/X11AccessPermission.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XTestKeyPoster.h"
#include "ui/SingleInstance.h"
#include "ui/WrenfoldApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cstdio>
#include <filesystem>

namespace {

// The page on giving input access: beside the installed program, at the build's prefix, or in
// the source tree for a program run from its build folder.
std::string helpPageAddress()
{
    namespace fs = std::filesystem;
    const fs::path binaryDir = fs::path(QCoreApplication::applicationDirPath().toStdString());
    for (const fs::path& candidate : {binaryDir / WF_HELP_PAGE_FROM_BINARY_DIR, fs::path(WF_HELP_PAGE_PATH),
                                      fs::path(WF_HELP_PAGE_SOURCE_PATH)}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return fs::weakly_canonical(candidate, error).string();
        }
    }
    return WF_HELP_PAGE_PATH;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto exitCode = wf::CommandLine::handle(argc, argv)) {
        return *exitCode;
    }
    // Checked before Qt, which would abort with a message of its own.
    if (const auto problem = wf::X11Session::displayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    // The input services are X11's, so the toolkit must be on X11 as well.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("Wrenfold");
    QApplication::setDesktopFileName("wrenfold");
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start brings the running Wrenfold's editor forward and ends here.
    wf::SingleInstance instance(wf::SingleInstance::defaultFolder());
    if (!instance.claim()) {
        return 0;
    }

    const std::unique_ptr<wf::X11Session> session = wf::X11Session::open();
    if (!session) {
        std::fprintf(stderr, "Wrenfold needs an X11 session: the X display went away while starting.\n");
        return 1;
    }

    wf::QtMainQueue mainQueue;
    wf::SystemClock clock;
    session->ownWindowFocused = [] { return QGuiApplication::focusWindow() != nullptr; };
    wf::X11EventTapFactory taps(session.get());
    wf::QtPasteboard pasteboard(application);
    wf::XTestKeyPoster keyPoster(*session, [&pasteboard] { pasteboard.mirrorToPrimary(); });
    wf::X11AccessPermission accessPermission(session.get());
    wf::XdgAutostartLoginItem loginItem(wf::XdgPaths::configHome(),
                                        wf::XdgAutostartLoginItem::runningExecutable());
    wf::QtUrlOpener urlOpener;
    wf::SyslogSystemLog systemLog;
    const wf::PlatformServices platform{
        mainQueue,        clock,     taps,      keyPoster, pasteboard,
        accessPermission, loginItem, urlOpener, systemLog, wf::XdgPaths::dataHome(),
        helpPageAddress()};

    const std::shared_ptr<wf::AppController> controller = wf::AppController::create(platform);

    wf::WrenfoldApp ui(controller, instance);

    // Whatever way the program ends, a change still waiting for its delayed save is written.
    const auto saveNow = [&controller] { controller->store().saveNow(); };
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [saveNow](QSessionManager&) { saveNow(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application, saveNow);
    // The display going away ends the process through exit(), past the event loop.
    const wf::ExitHook exitHook(saveNow);
    wf::TerminationSignals terminationSignals;
    QSocketNotifier signalNotifier(terminationSignals.readableDescriptor(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &application,
                     [&terminationSignals, saveNow] {
                         terminationSignals.takeSignal();
                         saveNow();
                         QCoreApplication::quit();
                     });

    return QApplication::exec();
}
