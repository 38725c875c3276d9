#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace wf {

// Which version of a file is there: a rename gives a new inode, a write in place a new size or
// time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    static std::optional<FileIdentity> of(const std::filesystem::path& file);
    static std::optional<FileIdentity> ofOpen(int fd);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace wf
