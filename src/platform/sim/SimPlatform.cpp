#include "platform/sim/SimPlatform.h"

#include <utility>

namespace wf {

SimPlatform::SimPlatform(std::optional<std::filesystem::path> applicationSupportFolder,
                         std::chrono::system_clock::time_point start)
    : clock(mainQueue, start), eventTaps(accessPermission), field(pasteboard), keyPoster(eventTaps, field),
      keyboard(eventTaps, field), mouse(eventTaps),
      applicationSupportFolder(std::move(applicationSupportFolder))
{
}

PlatformServices SimPlatform::services()
{
    return PlatformServices{mainQueue,
                            clock,
                            eventTaps,
                            keyPoster,
                            pasteboard,
                            accessPermission,
                            loginItem,
                            urlOpener,
                            systemLog,
                            applicationSupportFolder,
                            kAccessibilitySettingsAddress};
}

} // namespace wf
