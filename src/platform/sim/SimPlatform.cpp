#include "platform/sim/SimPlatform.h"

#include <utility>

namespace wf {

SimPlatform::SimPlatform(std::optional<std::filesystem::path> dataFolder,
                         std::chrono::system_clock::time_point start)
    : clock(mainQueue, start), eventTaps(accessPermission), expansionSchedule(mainQueue), field(pasteboard),
      keyPoster(eventTaps, field), keyboard(eventTaps, field), mouse(eventTaps), dataFolder(dataFolder),
      configFolder(dataFolder ? std::optional(*dataFolder / "config") : std::nullopt),
      stateFolder(dataFolder ? std::optional(*dataFolder / "state") : std::nullopt)
{
}

PlatformServices SimPlatform::services()
{
    return PlatformServices{mainQueue,
                            clock,
                            eventTaps,
                            keyPoster,
                            pasteboard,
                            pasteChords,
                            expansionSchedule,
                            accessPermission,
                            loginItem,
                            urlOpener,
                            systemLog,
                            dataFolder,
                            kInputAccessHelpAddress,
                            fileWatcher,
                            focusedApp,
                            configFolder,
                            stateFolder};
}

} // namespace wf
