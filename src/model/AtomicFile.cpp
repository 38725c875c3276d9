/*
 * Replaces whole files by way of a temporary neighbour, so a reader of the name meets either the
 * old bytes or the new ones. Writing and copying share one replace routine, which resolves
 * symbolic links, lets a callback fill the temporary file, and then flushes, closes and renames it
 * before flushing the folder. Failures come back as a sentence built from errno, and an empty
 * optional means success. Reading and moving aside go the other way: there an empty optional means
 * failure.
 */
#include "model/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace wf {

namespace fs = std::filesystem;

namespace {

// Links followed before giving up on a loop of them.
constexpr int kMaxLinkHops = 40;
// Bytes read and written at a time by a copy.
constexpr std::size_t kCopyChunkBytes = std::size_t{1} << 16U;

std::string failure(const char* step, const fs::path& path, int error)
{
    return std::string("could not ") + step + " \u201C" + path.string() + "\u201D: " + std::strerror(error);
}

std::string timeStamp(std::chrono::system_clock::time_point moment)
{
    // The Unix epoch itself gives "19700101-000000"; being in UTC, the stamp does not depend on
    // the machine's time zone.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

} // namespace

bool AtomicFile::writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take only part of the bytes: if 4096 of 10000 went out, the next round
        // starts with the remaining 5904.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

fs::path AtomicFile::linkTarget(fs::path file)
{
    std::error_code error;
    // Each hop looks at the link itself, not at what it points to, so a missing target ends the
    // loop normally and its path is returned.
    for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(fs::symlink_status(file, error)); ++hop) {
        const fs::path target = fs::read_symlink(file, error);
        if (error) {
            break;
        }
        // A relative target counts from the link's own folder, not the working directory:
        // /home/u/a pointing to d/b becomes /home/u/d/b.
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.lexically_normal();
}

fs::path AtomicFile::asideName(const fs::path& file, std::chrono::system_clock::time_point moment)
{
    const std::string base = file.filename().string() + ".unreadable-" + timeStamp(moment);
    fs::path candidate = file.parent_path() / base;
    // The first name has no number; if it is taken, "-2" is tried, then "-3", until one is free.
    for (int n = 2; exists(candidate); ++n) {
        candidate = file.parent_path() / (base + "-" + std::to_string(n));
    }
    return candidate;
}

void AtomicFile::syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool AtomicFile::exists(const fs::path& path)
{
    std::error_code ignored;
    // Asks about the entry itself, so a link whose target is missing still counts as existing and
    // its name as taken. A path that cannot be examined counts as absent.
    return fs::exists(fs::symlink_status(path, ignored));
}

std::optional<std::string> AtomicFile::read(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // From here an empty file yields an empty string, distinct from the empty optional for
        // failure.
        bytes.emplace();
        char buffer[1 << 14];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) {
                bytes->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0) {
                break;
            } else if (errno != EINTR) {
                // Bytes read before the error are dropped, so a caller never takes part of a file
                // for the whole.
                bytes.reset();
                break;
            }
        }
    }
    ::close(fd);
    return bytes;
}

namespace {

// A temporary file beside the target, filled by `fill` (false with errno set when it fails),
// flushed and renamed over the target; then the folder is flushed.
std::optional<std::string> replace(const fs::path& file, const std::function<bool(int fd)>& fill)
{
    const fs::path target = AtomicFile::linkTarget(file);
    std::error_code folderError;
    fs::create_directories(target.parent_path(), folderError);
    // Placed in the target's own folder because rename cannot cross file systems. mkostemp
    // overwrites the six X's in this string, which then holds the real name for the rename and the
    // unlink.
    std::string temporary = target.string() + ".saving-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return failure("create a file beside", target, errno);
    }
    int error = 0;
    struct stat previous {};
    if (!fill(fd)) {
        // Saved at once, since the later close and unlink may change errno.
        error = errno;
    } else if (::stat(target.c_str(), &previous) == 0 && ::fchmod(fd, previous.st_mode & 07777) != 0) {
        // mkostemp creates the file for its owner alone, so an existing target's permission bits
        // are copied over; a new target keeps the narrow ones.
        error = errno;
    } else if (::fsync(fd) != 0) {
        // The data must reach the disk before the rename, or a crash could leave the new name on
        // incomplete contents.
        error = errno;
    }
    // Closed on every path, but a close error counts only when no earlier step has failed.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return failure("write", target, error);
    }
    AtomicFile::syncFolder(target.parent_path());
    return std::nullopt;
}

} // namespace

std::optional<std::string> AtomicFile::write(const fs::path& file, std::string_view bytes)
{
    return replace(file, [bytes](int fd) { return writeAll(fd, bytes); });
}

std::optional<std::string> AtomicFile::copy(const fs::path& from, const fs::path& to)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0) {
        return failure("open", from, errno);
    }
    struct stat info {};
    int openError = 0;
    if (::fstat(source, &info) != 0) {
        openError = errno;
    } else if (!S_ISREG(info.st_mode)) {
        openError = EINVAL;
    }
    if (openError != 0) {
        ::close(source);
        return failure("copy", from, openError);
    }
    int readError = 0;
    auto failed = replace(to, [source, &readError](int fd) {
        char buffer[kCopyChunkBytes];
        for (;;) {
            const ssize_t count = ::read(source, buffer, sizeof buffer);
            if (count == 0) {
                return true;
            }
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                readError = errno;
                return false;
            }
            if (!writeAll(fd, std::string_view(buffer, static_cast<std::size_t>(count)))) {
                return false;
            }
        }
    });
    ::close(source);
    // A failed read also makes the replace fail, with a message blaming the target; this one names
    // the source instead.
    if (readError != 0) {
        return failure("read", from, readError);
    }
    return failed;
}

std::optional<fs::path> AtomicFile::moveAside(const fs::path& file,
                                              std::chrono::system_clock::time_point moment)
{
    const fs::path aside = asideName(file, moment);
    std::error_code error;
    fs::rename(file, aside, error);
    if (error) {
        return std::nullopt;
    }
    return aside;
}

} // namespace wf
