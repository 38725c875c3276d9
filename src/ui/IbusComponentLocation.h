#pragma once

#include <QString>

namespace wf {

// Whether ibus-daemon can find the Wrenfold engine: its component description in one of the
// folders the daemon reads (IBUS_COMPONENT_PATH when set, else IBus's own folder).
class IbusComponentLocation {
public:
    static constexpr const char* kDefaultFolder = "/usr/share/ibus/component";
    static constexpr const char* kFileName = "wrenfold.xml";

    static bool isInstalled(const QString& componentPath);
    // From this process's environment.
    static bool isInstalled();
};

} // namespace wf
