#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wf {

// The names people know programs by, from the desktop entries of the XDG data folders: the
// entry whose StartupWMClass, file name or program matches a window's class.
class DesktopEntryNames {
public:
    // A larger file is no desktop entry and is not read.
    static constexpr std::size_t kMaxEntryBytes = std::size_t{64} << 10U;

    // $XDG_DATA_HOME and $XDG_DATA_DIRS (else /usr/local/share and /usr/share), each with "applications".
    static std::vector<std::filesystem::path> defaultFolders();

    explicit DesktopEntryNames(std::vector<std::filesystem::path> folders);

    // The entry's Name for a window of this class and instance (the program's name), or none.
    std::optional<std::string> nameFor(const std::string& className, const std::string& instanceName);

private:
    struct Entry {
        std::string stem;
        std::string wmClass;
        std::string program;
        std::string name;
    };
    void loadOnce();

    std::vector<std::filesystem::path> m_folders;
    std::optional<std::vector<Entry>> m_entries;
    std::map<std::string, std::optional<std::string>> m_cache;
};

} // namespace wf
