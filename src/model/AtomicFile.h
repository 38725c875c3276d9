#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wf {

// Small whole-file reads and crash-safe writes for the program's own files.
class AtomicFile {
public:
    // The whole regular file, or nothing when it is missing or cannot be read; never blocks on
    // a pipe or device.
    static std::optional<std::string> read(const std::filesystem::path& file);
    // Writes a temporary file beside it, flushes it and renames it over the file, then flushes
    // the folder: a crash leaves the old file or the new one. Gives the reason when it fails.
    static std::optional<std::string> write(const std::filesystem::path& file, std::string_view bytes);
    // Copies a regular file the same safe way, a bounded piece at a time, so no buffer the size
    // of the file is ever held. Gives the reason when it fails, the source missing included.
    static std::optional<std::string> copy(const std::filesystem::path& from,
                                           const std::filesystem::path& to);
    // Renames the file to a free "<name>.unreadable-<UTC time stamp>" beside it.
    static std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file,
                                                          std::chrono::system_clock::time_point moment);
    static bool exists(const std::filesystem::path& path);

    // The steps the snippets file's writer shares.
    // Writes every byte, through interrupted calls; false with errno set when a write fails.
    static bool writeAll(int fd, std::string_view bytes);
    // The file a chain of symbolic links ends at, even when it does not exist yet: a link into
    // the user's own folder stays a link, and a link whose target is missing gets its target.
    static std::filesystem::path linkTarget(std::filesystem::path file);
    // A free "<name>.unreadable-<UTC time stamp>" beside the file ("-2", "-3" … when taken).
    static std::filesystem::path asideName(const std::filesystem::path& file,
                                           std::chrono::system_clock::time_point moment);
    // Flushes the folder's entry for a renamed file; a file system that cannot is no failure.
    static void syncFolder(const std::filesystem::path& folder);
};

} // namespace wf
