/*
 * Reads a regular file into memory while holding it to a caller's byte limit, and otherwise says
 * why it was refused. The size reported by the system is checked first, and the bytes actually
 * read are counted too, since the file may grow in between.
 */
#include "model/BoundedFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

using Reason = BoundedFile::Refusal::Reason;

// Reads to the end of the file or one byte past the limit, whichever comes first.
std::variant<std::string, BoundedFile::Refusal> readOpen(int fd, std::size_t maxBytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return BoundedFile::Refusal{Reason::Unreadable, errno};
    }
    if (!S_ISREG(info.st_mode)) {
        return BoundedFile::Refusal{Reason::NotRegularFile, 0};
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return BoundedFile::Refusal{Reason::TooLarge, 0};
    }
    // One byte more than the file's size shows whether it grew meanwhile.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > maxBytes) {
                return BoundedFile::Refusal{Reason::TooLarge, 0};
            }
            // With a limit of 100 and a reported size of 10, the buffer starts at 11 bytes.
            // Filling it means the file grew, so it widens to 101, and filling that too proves the
            // limit is passed.
            bytes.resize(maxBytes + 1);
        }
        const ssize_t count = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (count > 0) {
            size += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            return BoundedFile::Refusal{Reason::Unreadable, errno};
        }
    }
    if (size > maxBytes) {
        return BoundedFile::Refusal{Reason::TooLarge, 0};
    }
    // Cuts off the spare zero bytes, leaving just what was read.
    bytes.resize(size);
    return bytes;
}

} // namespace

std::variant<std::string, BoundedFile::Refusal> BoundedFile::read(const std::filesystem::path& file,
                                                                  std::size_t maxBytes)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Refusal{Reason::Unreadable, errno};
    }
    // A refusal already carries its errno by value, so the close below cannot disturb it.
    auto result = readOpen(fd, maxBytes);
    ::close(fd);
    return result;
}

} // namespace wf
