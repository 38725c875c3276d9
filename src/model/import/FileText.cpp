/*
 * Reads a whole regular file into one string through POSIX calls, and gives nothing when it cannot
 * be opened, is of another kind or fails midway.
 */
#include "model/import/FileText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

std::optional<std::string> FileText::read(const std::filesystem::path& file)
{
    // O_NONBLOCK lets the open return at once on a pipe without a writer; the fstat check then
    // turns it away.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // An empty file gives an empty string, not nothing.
        bytes.emplace();
        char buffer[1 << 16];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) {
                bytes->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0) {
                break;
            } else if (errno != EINTR) {
                bytes.reset();
                break;
            }
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace wf
