/*
 * Loads a regular file into memory through one descriptor: the kind and size are checked first,
 * then the content is read in pieces until the end. The buffer keeps SnippetCodec::kReadPadding
 * bytes free behind the data while it is filled and when it grows. The limit is tested before
 * reading and again during it, since a file can grow between the two.
 */
#include "model/import/ImportBytes.h"

#include "model/SnippetCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

// Read a piece at a time, so progress moves and a cancel is seen soon.
constexpr std::size_t kPieceBytes = std::size_t{4} << 20U;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // Two owners of one descriptor would close it twice, and the second close could hit a file
    // opened in between.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

ImportError unreadable(int code)
{
    return ImportError{ImportError::Kind::Unreadable, std::strerror(code)};
}

ImportError tooLarge(std::uint64_t limit)
{
    return ImportError{ImportError::Kind::Refused, "it is larger than " + std::to_string(limit >> 20U) +
                                                       " MiB, the most Wrenfold imports at once"};
}

} // namespace

std::variant<ImportBytes, ImportError> ImportBytes::read(const std::filesystem::path& file,
                                                         std::uint64_t limit, ImportProgress* progress)
{
    // O_NONBLOCK keeps the open itself from waiting for a writer when the path is a named pipe;
    // the kind is only known afterwards.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return unreadable(errno);
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so kind and size belong to the very file that is
    // read below.
    if (::fstat(fd.get(), &info) != 0) {
        return unreadable(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return ImportError{ImportError::Kind::Unreadable, "it is a folder, not a file"};
    }
    if (!S_ISREG(info.st_mode)) {
        return ImportError{ImportError::Kind::Unreadable, "it is not a regular file"};
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit) {
        return tooLarge(limit);
    }
    ImportBytes bytes;
    // One byte more than the file's size shows whether it grew meanwhile.
    bytes.m_capacity = static_cast<std::size_t>(size) + 1 + SnippetCodec::kReadPadding;
    bytes.m_data = std::make_unique_for_overwrite<char[]>(bytes.m_capacity);
    for (;;) {
        if (progress != nullptr && progress->isCancelled()) {
            return ImportError{ImportError::Kind::Cancelled, "the import was cancelled"};
        }
        // Full up to the padding, so the file has outgrown the size first seen. With a limit of
        // 100, the buffer never takes more than 101 bytes of data: the 101st proves the file too
        // large without reading on.
        if (bytes.m_size + SnippetCodec::kReadPadding == bytes.m_capacity) {
            if (bytes.m_size > limit) {
                return tooLarge(limit);
            }
            const std::size_t grown =
                std::min<std::size_t>(bytes.m_capacity * 2, limit + 1 + SnippetCodec::kReadPadding);
            auto larger = std::make_unique_for_overwrite<char[]>(grown);
            std::memcpy(larger.get(), bytes.m_data.get(), bytes.m_size);
            bytes.m_data = std::move(larger);
            bytes.m_capacity = grown;
        }
        // At least 1 here, because a full buffer was grown above; a count of 0 therefore means the
        // end of the file.
        const std::size_t room = bytes.m_capacity - SnippetCodec::kReadPadding - bytes.m_size;
        const ssize_t count =
            ::read(fd.get(), bytes.m_data.get() + bytes.m_size, std::min(room, kPieceBytes));
        if (count > 0) {
            bytes.m_size += static_cast<std::size_t>(count);
            if (progress != nullptr) {
                progress->setShare(bytes.m_size, std::max<std::uint64_t>(size, bytes.m_size));
            }
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            return unreadable(errno);
        }
    }
    if (bytes.m_size > limit) {
        return tooLarge(limit);
    }
    // The buffer was allocated uninitialized, so everything a decoder may read past the data is
    // cleared here.
    std::memset(bytes.m_data.get() + bytes.m_size, 0, bytes.m_capacity - bytes.m_size);
    return bytes;
}

} // namespace wf
