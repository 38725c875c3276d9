#pragma once

#include "platform/AccessPermission.h"
#include "platform/Clock.h"
#include "platform/EventTap.h"
#include "platform/ExpansionSchedule.h"
#include "platform/FileWatcher.h"
#include "platform/FocusedApp.h"
#include "platform/KeyEventPoster.h"
#include "platform/LoginItem.h"
#include "platform/MainQueue.h"
#include "platform/PasteChord.h"
#include "platform/Pasteboard.h"
#include "platform/SystemLog.h"
#include "platform/UrlOpener.h"

#include <filesystem>
#include <optional>
#include <string>

namespace wf {

// Every platform service the controller calls, handed over as one bundle.
struct PlatformServices {
    MainQueue& mainQueue;
    Clock& clock;
    EventTapFactory& eventTaps;
    KeyEventPoster& keyPoster;
    Pasteboard& pasteboard;
    PasteChordSource& pasteChords;
    ExpansionSchedule& expansionSchedule;
    AccessPermission& accessPermission;
    LoginItem& loginItem;
    UrlOpener& urlOpener;
    SystemLog& systemLog;
    // The per-user data folder; none when the platform has no such folder.
    std::optional<std::filesystem::path> dataFolder;
    // Where the user learns how to give the program input access.
    std::string inputAccessHelpAddress;
    FileWatcher& fileWatcher;
    FocusedApp& focusedApp;
    // The per-user settings folder; none when the platform has no such folder.
    std::optional<std::filesystem::path> configFolder;
    // The per-user state folder, for what the program keeps between runs that is not the
    // user's data; none when the platform has no such folder.
    std::optional<std::filesystem::path> stateFolder;
};

} // namespace wf
