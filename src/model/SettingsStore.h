#pragma once

#include "model/Settings.h"
#include "platform/ChangeSignal.h"
#include "platform/Clock.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace wf {

// Why the settings could not be written; the description names the file and the system's reason.
struct SettingsError {
    std::string description;
};

// Owns the user's settings: loads <configFolder>/Wrenfold/settings.json at creation and writes it
// whole on every save. A file that cannot be read leaves the defaults in use and is moved aside
// before the first save replaces it.
class SettingsStore {
public:
    static constexpr const char* kFolderName = "Wrenfold";
    static constexpr const char* kFileName = "settings.json";
    // A larger file is not read at all, and counts as unreadable.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20U;

    // Without a folder the settings live in memory only.
    SettingsStore(const Clock& clock, std::optional<std::filesystem::path> configFolder);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const Settings& settings() const { return m_settings; }
    // Takes these settings and writes the file at once; observers are told either way.
    std::optional<SettingsError> save(Settings settings);

    const std::filesystem::path& fileURL() const { return m_fileURL; }
    // Why the file found at start could not be read, while it is still in place.
    const std::optional<std::string>& loadProblem() const { return m_loadProblem; }
    // Where the unreadable file was moved before being replaced, once that happened.
    const std::optional<std::filesystem::path>& movedAsidePath() const { return m_movedAsidePath; }

    // Raised by every save.
    ChangeSignal& changed() { return m_changed; }
    ChangeSignal& fileMovedAside() { return m_fileMovedAside; }

private:
    void load();

    const Clock& m_clock;
    Settings m_settings;
    std::filesystem::path m_fileURL;
    std::optional<std::string> m_loadProblem;
    std::optional<std::filesystem::path> m_movedAsidePath;
    ChangeSignal m_changed;
    ChangeSignal m_fileMovedAside;
};

} // namespace wf
