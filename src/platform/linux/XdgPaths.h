#pragma once

#include <filesystem>
#include <optional>

namespace wf {

// The per-user base folders of the XDG Base Directory rules. A relative value in the
// environment is ignored, as those rules demand.
class XdgPaths {
public:
    // $XDG_DATA_HOME, else ~/.local/share; none without a home folder.
    static std::optional<std::filesystem::path> dataHome();
    // $XDG_CONFIG_HOME, else ~/.config; none without a home folder.
    static std::optional<std::filesystem::path> configHome();
    // $XDG_STATE_HOME, else ~/.local/state; none without a home folder.
    static std::optional<std::filesystem::path> stateHome();
    // $HOME, else the password database's entry for this user.
    static std::optional<std::filesystem::path> home();

private:
    static std::optional<std::filesystem::path> fromEnvironment(const char* variable, const char* underHome);
};

} // namespace wf
