#pragma once

#include "platform/LoginItem.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace wf {

// The login item as an XDG autostart entry, <config home>/autostart/wrenfold.desktop: enabled
// while the file exists and is not marked Hidden=true.
class XdgAutostartLoginItem final : public LoginItem {
public:
    static constexpr const char* kFileName = "wrenfold.desktop";
    // A larger file is no entry of ours and is not read.
    static constexpr std::size_t kMaxEntryBytes = std::size_t{64} << 10U;

    // configHome none: the user has no config folder, so there is no login item either.
    XdgAutostartLoginItem(std::optional<std::filesystem::path> configHome, std::filesystem::path executable);

    // The absolute path of the running program, from /proc/self/exe.
    static std::filesystem::path runningExecutable();
    // The program a /proc/self/exe link target stands for, also once an upgrade replaced it.
    static std::filesystem::path installedPath(std::string linkTarget);
    // The Exec value that runs this path with no arguments, quoted as desktop entries require.
    static std::string execValue(const std::string& path);
    // A desktop-entry string value: backslash, newline and tab escaped.
    static std::string stringValue(const std::string& text);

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
