#pragma once

#include "platform/LoginItem.h"

#include <filesystem>
#include <optional>
#include <string>

namespace wf {

// The login item as an XDG autostart entry, <config home>/autostart/wrenfold.desktop: enabled
// while the file exists and is not marked Hidden=true.
class XdgAutostartLoginItem final : public LoginItem {
public:
    static constexpr const char* kFileName = "wrenfold.desktop";

    // configHome none: the user has no config folder, so there is no login item either.
    XdgAutostartLoginItem(std::optional<std::filesystem::path> configHome, std::filesystem::path executable);

    // The absolute path of the running program, from /proc/self/exe.
    static std::filesystem::path runningExecutable();
    // The Exec value that runs this path with no arguments, quoted as desktop entries require.
    static std::string execValue(const std::string& path);

    std::int64_t status() override;
    std::optional<PlatformError> registerItem() override;
    std::optional<PlatformError> unregisterItem() override;

    std::optional<std::filesystem::path> entryPath() const;

private:
    std::string entryText() const;

    std::optional<std::filesystem::path> m_configHome;
    std::filesystem::path m_executable;
};

} // namespace wf
