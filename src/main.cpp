// Wrenfold: asks the session probe for a backend, builds the controller and the interface, runs
// the loop.
#include "BuildInfo.h"
#include "CommandLine.h"
#include "app/AppController.h"
#include "backend/InputMethodBackend.h"
#include "backend/SessionProbe.h"
#include "backend/X11Backend.h"
#include "engine/FieldMemory.h"
#include "model/SettingsStore.h"
#include "model/SnippetLoader.h"
#include "platform/im/LinkService.h"
#include "platform/im/LinkStatePublisher.h"
#include "platform/linux/ExitHook.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/XdgPaths.h"
#include "platform/qt/QtFileWatcher.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtUrlOpener.h"
#include "platform/x11/X11AccessPermission.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XTestKeyPoster.h"
#include "ui/AccessSettingsOpener.h"
#include "ui/ExclusionsPage.h"
#include "ui/FillInFlow.h"
#include "ui/FillInForm.h"
#include "ui/GnomeInputSources.h"
#include "ui/IbusComponentLocation.h"
#include "ui/IbusEngineLookup.h"
#include "ui/LibrariesPage.h"
#include "ui/PreferencesDialog.h"
#include "ui/SingleInstance.h"
#include "ui/SnippetPickerFlow.h"
#include "ui/WrenfoldApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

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

// The backend the probe chose, or none with the reason printed.
std::unique_ptr<wf::Backend> openBackend(wf::BackendKind kind, QGuiApplication& application,
                                         wf::LinkService& link, wf::SystemLog& log)
{
    switch (kind) {
    case wf::BackendKind::x11:
        if (auto backend = wf::X11Backend::open(application, log)) {
            return backend;
        }
        std::fprintf(stderr, "Wrenfold needs an X11 session: the X display went away while starting.\n");
        return nullptr;
    case wf::BackendKind::inputMethod:
        return std::make_unique<wf::InputMethodBackend>(link, application);
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    wf::CommandLine commandLine(wf::CommandLine::argumentsOf(argc, argv));
    {
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (const auto exitCode = commandLine.process(out, err)) {
            return *exitCode;
        }
    }
    const wf::SessionFacts session = wf::SessionFacts::fromEnvironment();
    const wf::BackendChoice choice = wf::SessionProbe::choose(session, commandLine.requestedBackend());
    if (!choice.kind) {
        std::fprintf(stderr, "%s\n", choice.reason.c_str());
        return 1;
    }
    // Checked before Qt, which would abort with a message of its own.
    if (*choice.kind == wf::BackendKind::x11) {
        if (const auto problem = wf::X11Session::displayProblem()) {
            std::fprintf(stderr, "%s\n", problem->c_str());
            return 1;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", wf::SessionProbe::qtPlatform(session, *choice.kind));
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

    wf::SyslogSystemLog systemLog;
    systemLog.write(std::string("Wrenfold backend: ") + std::string(wf::backendName(*choice.kind)) + " (" +
                    choice.reason + ")");
    // Served with either backend, so a running input-method component knows whether to expand.
    wf::LinkService link(QDBusConnection::sessionBus(), systemLog);
    link.start();
    const std::unique_ptr<wf::Backend> backend = openBackend(*choice.kind, application, link, systemLog);
    if (!backend) {
        return 1;
    }
    const wf::InputServices input = backend->inputServices();

    wf::QtMainQueue mainQueue;
    wf::SystemClock clock;
    wf::XdgAutostartLoginItem loginItem(wf::XdgPaths::configHome(),
                                        wf::XdgAutostartLoginItem::runningExecutable());
    wf::QtUrlOpener urlOpener;
    wf::QtFileWatcher fileWatcher;
    const wf::PlatformServices platform{mainQueue,
                                        clock,
                                        input.eventTaps,
                                        input.keyPoster,
                                        input.pasteboard,
                                        input.pasteChords,
                                        input.expansionSchedule,
                                        input.accessPermission,
                                        loginItem,
                                        urlOpener,
                                        systemLog,
                                        wf::XdgPaths::dataHome(),
                                        helpPageAddress(),
                                        fileWatcher,
                                        input.focusedApp,
                                        wf::XdgPaths::configHome(),
                                        wf::XdgPaths::stateHome()};
    // The tray icon comes before the list, which is read on a thread of its own and handed over
    // when it is in. The file is watched from here on, so no outside edit is missed.
    const std::shared_ptr<wf::AppController> controller = wf::AppController::createLoading(platform);

    wf::LinkStatePublisher publisher(link, controller, *choice.kind == wf::BackendKind::inputMethod);
    // Where this process's environment does not name the engine's folder (a build tree given to
    // ibus-daemon alone), the running daemon is asked.
    wf::AccessSettingsOpener settingsOpener(
        *controller, wf::GnomeInputSources::open(),
        [](const std::string& engineName, std::function<void(bool)> done) {
            if (wf::IbusComponentLocation::isInstalled()) {
                done(true);
            } else {
                wf::IbusEngineLookup::find(engineName, std::move(done));
            }
        });
    wf::WrenfoldApp ui(controller, instance, settingsOpener);
    const auto showLinkHolder = [&ui, &link] { ui.setLinkHolder(link.nameHolder()); };
    QObject::connect(&link, &wf::LinkService::nameHolderChanged, &ui, showLinkHolder);
    showLinkHolder();
    // Started after the icon: reading beside the start would slow it down.
    const wf::SnippetLoader loader(mainQueue, controller->store().filePath(),
                                   [weak = std::weak_ptr(controller)](wf::LoadedSnippets loaded) {
                                       if (const auto owner = weak.lock()) {
                                           owner->listLoaded(std::move(loaded));
                                       }
                                   });
    // On GNOME's Wayland the components' only input method is IBus, whose engine gets the
    // clipboard from the program, which may read it only in an X11 session.
    if (*choice.kind == wf::BackendKind::inputMethod &&
        QGuiApplication::platformName() != QLatin1String("xcb") &&
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"))) {
        ui.setClipboardUnreadable();
    }
    if (*choice.kind == wf::BackendKind::inputMethod) {
        ui.setFormattingUncarried();
    }

    // The picker on its shortcut and from the menu, and the preferences that choose the shortcut.
    wf::SettingsStore& settings = controller->settings();
    const wf::PickerServices pickerServices = backend->pickerServices();
    wf::GlobalShortcut* const shortcut = pickerServices.shortcut;
    wf::SnippetPickerFlow picker(*controller, pickerServices.focus);
    // Snippets with fields ask in a form first, typed or chosen in the picker.
    wf::FieldMemory fieldMemory(settings, platform.stateFolder);
    wf::FillInFlow fillIn(*controller, pickerServices.focus, &fieldMemory);
    controller->setFillInHandler([&fillIn](wf::FillInRequest request) { fillIn.ask(std::move(request)); });
    picker.setFillIn(&fillIn);
    wf::PreferencesDialog preferences(settings, shortcut);
    wf::ExclusionsPage::addTo(preferences);
    wf::LibrariesPage::addTo(preferences, controller->store().filePath(), &controller->libraries());
    const auto tell = [&ui](const QString& message) {
        ui.notify(QStringLiteral("insertion"), QStringLiteral("Wrenfold"), message);
    };
    QObject::connect(&picker, &wf::SnippetPickerFlow::insertionFailed, &application, tell);
    QObject::connect(&fillIn, &wf::FillInFlow::insertionFailed, &application, tell);
    // With the input-method backend only a component can type: the choice goes into the field
    // that has the focus next.
    const bool throughComponents = *choice.kind == wf::BackendKind::inputMethod;
    const auto openFromMenu = [&ui, &picker, &link, throughComponents] {
        ui.whenListLoaded([&picker, &link, throughComponents] {
            if (!throughComponents) {
                picker.open();
                return;
            }
            picker.open(std::nullopt, [&link](const wf::Snippet& snippet) {
                link.sendPickerChoice(
                    {std::string(wf::link::kFocusedFieldRequest), snippet.id, snippet.content});
            });
        });
    };
    QObject::connect(&ui, &wf::WrenfoldApp::insertSnippetRequested, &picker, openFromMenu);
    QObject::connect(&ui, &wf::WrenfoldApp::preferencesRequested, &preferences,
                     &wf::PreferencesDialog::present);
    if (shortcut != nullptr) {
        shortcut->onActivated = [&ui, &picker] { ui.whenListLoaded([&picker] { picker.open(); }); };
        if (const auto problem = shortcut->setShortcut(settings.settings().pickerShortcut())) {
            tell(QString::fromStdString(problem->description));
        }
    }
    // Input-method components see the shortcut in text fields and commit the choice themselves.
    publisher.setPickerShortcut(settings.settings().pickerShortcut());
    const auto shortcutSubscription = settings.changed().subscribe(
        [&publisher, &settings] { publisher.setPickerShortcut(settings.settings().pickerShortcut()); });
    link.onPickerRequested = [&ui, &picker, &link](const wf::link::PickerRequestMessage& request) {
        std::optional<QRect> caret;
        if (request.caret) {
            caret = QRect(request.caret->x, request.caret->y, request.caret->width, request.caret->height);
        }
        ui.whenListLoaded([&picker, &link, caret, requestId = request.requestId] {
            picker.open(caret, [&link, requestId](const wf::Snippet& snippet) {
                link.sendPickerChoice({requestId, snippet.id, snippet.content});
            });
        });
    };
    // A snippet typed through a component asks for fields: its form, answered to that request.
    // The request open in the form; it is told when the form closes without an answer.
    std::string formRequest;
    const auto formClosed = [&link, &formRequest] {
        if (!formRequest.empty()) {
            link.sendPickerChoice({std::exchange(formRequest, {}), {}, {}, true});
        }
    };
    QObject::connect(fillIn.form(), &wf::FillInForm::cancelled, &application, formClosed);
    QObject::connect(fillIn.form(), &wf::FillInForm::abandoned, &application, formClosed);
    link.onFillInRequested = [&ui, &fillIn, &link, &controller, &formRequest,
                              formClosed](const wf::link::FillInRequestMessage& request) {
        std::optional<QRect> caret;
        if (request.caret) {
            caret = QRect(request.caret->x, request.caret->y, request.caret->width, request.caret->height);
        }
        ui.whenListLoaded([&fillIn, &link, &controller, &formRequest, formClosed, caret, request] {
            const auto& snippets = controller->store().snippets();
            const auto typed =
                std::find_if(snippets.begin(), snippets.end(),
                             [&request](const wf::Snippet& s) { return s.id == request.snippetId; });
            // The form that was open answers no more: its request is over.
            formClosed();
            formRequest = request.requestId;
            if (typed == snippets.end()) {
                formClosed();
                return;
            }
            fillIn.ask(wf::FillInRequest{*typed, controller->fillInOf(*typed), 0}, caret,
                       [&link, &formRequest, requestId = request.requestId](const wf::Snippet& filled) {
                           formRequest.clear();
                           link.sendPickerChoice({requestId, filled.id, filled.content});
                       });
        });
    };

    // Whatever way the program ends, a change still waiting for its delayed save is written.
    const auto saveNow = [&controller] {
        controller->store().saveNow();
        controller->libraries().saveNow();
    };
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
