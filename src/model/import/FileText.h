#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wf {

// Whole regular files read at once; never blocks on a pipe or a device.
class FileText {
public:
    static std::optional<std::string> read(const std::filesystem::path& file);
};

} // namespace wf
