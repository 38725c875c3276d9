/*
 * Gives a test a scratch folder on disk, with helpers to write, read and write-protect files. The
 * constructor makes the folder and the destructor deletes it; lock remembers the paths it
 * protects, so that the destructor can lift the protection before it deletes. Protection has two
 * layers, permission bits and, for root, the inode's immutable flag, which setImmutable switches
 * through an ioctl.
 */
#pragma once

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace wf {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string, which afterwards
        // holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "wf-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error("cannot make a temporary folder", pattern,
                                                    std::error_code(errno, std::generic_category()));
        }
        m_path = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        // Protection goes first, as remove_all cannot delete from an immutable or unwritable
        // folder. Errors are dropped because a destructor must not throw.
        for (const auto& path : m_locked) {
            setImmutable(path, false);
            std::error_code ignored;
            std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }

    static void write(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    static std::string read(const std::filesystem::path& file)
    {
        // A file that cannot be opened gives an empty string, just as an empty file does.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Makes a file or folder unchangeable even for a privileged user; false when the system
    // offers no way to.
    bool lock(const std::filesystem::path& path)
    {
        // Recorded before the change, so that the destructor undoes it even if the next call
        // throws.
        m_locked.push_back(path);
        std::filesystem::permissions(path,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        // Root ignores permission bits, so they suffice for other users alone; root needs the
        // immutable flag on top.
        if (::geteuid() != 0) {
            return true;
        }
        return setImmutable(path, true);
    }

    void unlock(const std::filesystem::path& path)
    {
        // The flag goes first, since the kernel refuses a mode change on an immutable file. The
        // path stays in m_locked; lifting its protection again does no harm.
        setImmutable(path, false);
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }

private:
    static bool setImmutable(const std::filesystem::path& path, bool immutable)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        // The current flags are read first, because the set call replaces the whole word and would
        // clear the others.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path m_path;
    std::vector<std::filesystem::path> m_locked;
};

} // namespace wf
