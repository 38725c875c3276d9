/*
 * Finds each base folder from its environment variable or, failing that, from a fixed path below
 * the home folder. An unset, empty or relative variable counts as absent, so a result is either an
 * absolute path or none. Nothing here checks that the folder exists.
 */
#include "platform/linux/XdgPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace wf {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

std::optional<std::filesystem::path> XdgPaths::home()
{
    if (auto path = absoluteVariable("HOME")) {
        return path;
    }
    // Covers a process started without HOME as well as one with a relative HOME. The database
    // entry must start with a slash too.
    if (const passwd* entry = getpwuid(getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> XdgPaths::fromEnvironment(const char* variable, const char* underHome)
{
    if (auto path = absoluteVariable(variable)) {
        return path;
    }
    if (auto base = home()) {
        return *base / underHome;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> XdgPaths::dataHome()
{
    return fromEnvironment("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> XdgPaths::configHome()
{
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> XdgPaths::stateHome()
{
    return fromEnvironment("XDG_STATE_HOME", ".local/state");
}

} // namespace wf
