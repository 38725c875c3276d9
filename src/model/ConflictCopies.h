#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wf {

// The copies sync engines leave beside a file that two machines changed at once: Syncthing's
// "name.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.ext", Nextcloud's "name (conflicted copy
// YYYY-MM-DD HHMMSS).ext" and Dropbox's "name (NAME's conflicted copy YYYY-MM-DD).ext".
class ConflictCopies {
public:
    // Whether `name` is such a copy of the file named `fileName`.
    static bool isCopyOf(std::string_view name, std::string_view fileName);
    // The copies of `file` in its folder, by name.
    static std::vector<std::filesystem::path> beside(const std::filesystem::path& file);
    // Moves a copy into `folder` under its own name ("-2", "-3" … before the extension when
    // taken). Gives where it went, or why it could not go.
    static std::variant<std::filesystem::path, std::string> putAway(const std::filesystem::path& copy,
                                                                    const std::filesystem::path& folder);
};

} // namespace wf
