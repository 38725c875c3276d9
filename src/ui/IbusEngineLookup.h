#pragma once

#include <functional>
#include <string>

namespace wf {

// Asks the running ibus-daemon, on IBus's own bus, whether it knows an engine. The daemon reads the
// component folders of its own environment (IBUS_COMPONENT_PATH), which this process may not share.
class IbusEngineLookup {
public:
    static constexpr unsigned kAnswerMilliseconds = 2000;

    // `done` runs once, from the main loop (or at once when no daemon runs): false where no daemon
    // runs, it lacks the engine or it does not answer in time.
    static void find(const std::string& engineName, std::function<void(bool)> done);
};

} // namespace wf
