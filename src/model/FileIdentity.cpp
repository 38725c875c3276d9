/*
 * Takes device, inode, size and modification time from the system as one comparable value, by path
 * or from an open descriptor.
 */
#include "model/FileIdentity.h"

#include <sys/stat.h>

namespace wf {

namespace {

FileIdentity identityOf(const struct stat& info)
{
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec),
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

// Follows symbolic links, so the identity is that of the target.
std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return identityOf(info);
}

// Describes the file that was opened, even if its path has since been given to another.
std::optional<FileIdentity> FileIdentity::ofOpen(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return identityOf(info);
}

} // namespace wf
