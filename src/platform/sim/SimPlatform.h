#pragma once

#include "platform/PlatformServices.h"
#include "platform/sim/SimAccessPermission.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimEventTapFactory.h"
#include "platform/sim/SimExpansionSchedule.h"
#include "platform/sim/SimFileWatcher.h"
#include "platform/sim/SimFocusedApp.h"
#include "platform/sim/SimKeyEventPoster.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimMouse.h"
#include "platform/sim/SimPasteChordSource.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimSystemLog.h"
#include "platform/sim/SimTextField.h"
#include "platform/sim/SimUrlOpener.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace wf {

// The whole simulated desktop: the services the program calls, the frontmost text field, and
// the user's keyboard and mouse.
class SimPlatform {
public:
    static constexpr const char* kInputAccessHelpAddress = "file:///usr/share/doc/wrenfold/input-access.html";

    // The clock starts at this moment; nothing runs until the queue is advanced.
    explicit SimPlatform(
        std::optional<std::filesystem::path> dataFolder = std::nullopt,
        std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{});

    PlatformServices services();

    SimMainQueue mainQueue;
    SimClock clock;
    SimAccessPermission accessPermission;
    SimEventTapFactory eventTaps;
    SimPasteboard pasteboard;
    SimPasteChordSource pasteChords;
    SimExpansionSchedule expansionSchedule;
    SimTextField field;
    SimKeyEventPoster keyPoster;
    SimKeyboard keyboard;
    SimMouse mouse;
    SimLoginItem loginItem;
    SimUrlOpener urlOpener;
    SimSystemLog systemLog;
    std::optional<std::filesystem::path> dataFolder;
    SimFileWatcher fileWatcher;
    SimFocusedApp focusedApp;
    // Settings live beside the data, in a folder of their own, when there is a data folder.
    std::optional<std::filesystem::path> configFolder;
    // State likewise.
    std::optional<std::filesystem::path> stateFolder;
};

} // namespace wf
