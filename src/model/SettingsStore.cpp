#include "model/SettingsStore.h"

#include "model/AtomicFile.h"
#include "model/SettingsCodec.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace wf {

namespace {

DecodeError tooLarge()
{
    return DecodeError{"the settings file is larger than " +
                       std::to_string(SettingsStore::kMaxFileBytes >> 20U) + " MiB"};
}

DecodeError unreadable(int code)
{
    return DecodeError{"the settings file cannot be read: " + std::string(std::strerror(code))};
}

// The whole file, or why it was not read. Never blocks on a pipe or device, and never reads
// more than one byte past the size limit, however large the file is or grows meanwhile.
std::variant<std::string, DecodeError> readBounded(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return unreadable(errno);
    }
    std::variant<std::string, DecodeError> result = DecodeError{"the settings file is not a regular file"};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result = unreadable(errno);
    } else if (S_ISREG(info.st_mode) &&
               static_cast<std::uintmax_t>(info.st_size) > SettingsStore::kMaxFileBytes) {
        result = tooLarge();
    } else if (S_ISREG(info.st_mode)) {
        // One byte more than the file's size shows whether it grew meanwhile.
        std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
        std::size_t size = 0;
        int code = 0;
        for (;;) {
            if (size == bytes.size()) {
                if (size > SettingsStore::kMaxFileBytes) {
                    break;
                }
                bytes.resize(SettingsStore::kMaxFileBytes + 1);
            }
            const ssize_t count = ::read(fd, bytes.data() + size, bytes.size() - size);
            if (count > 0) {
                size += static_cast<std::size_t>(count);
            } else if (count == 0) {
                break;
            } else if (errno != EINTR) {
                code = errno;
                break;
            }
        }
        if (code != 0) {
            result = unreadable(code);
        } else if (size > SettingsStore::kMaxFileBytes) {
            result = tooLarge();
        } else {
            bytes.resize(size);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

} // namespace

SettingsStore::SettingsStore(const Clock& clock, std::optional<std::filesystem::path> configFolder)
    : m_clock(clock)
{
    if (configFolder) {
        m_fileURL = *configFolder / kFolderName / kFileName;
        load();
    }
}

void SettingsStore::load()
{
    if (!AtomicFile::exists(m_fileURL)) {
        return;
    }
    const auto bytes = readBounded(m_fileURL);
    if (const auto* error = std::get_if<DecodeError>(&bytes)) {
        m_loadProblem = error->description;
        return;
    }
    auto decoded = SettingsCodec::decode(std::get<std::string>(bytes));
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
        m_loadProblem = error->description;
        return;
    }
    m_settings = std::move(std::get<Settings>(decoded));
}

std::optional<SettingsError> SettingsStore::save(Settings settings)
{
    m_settings = std::move(settings);
    std::optional<SettingsError> error;
    bool movedAside = false;
    if (!m_fileURL.empty()) {
        if (m_loadProblem && AtomicFile::exists(m_fileURL)) {
            // The user's unreadable file is kept under another name; if that fails it stays.
            m_movedAsidePath = AtomicFile::moveAside(m_fileURL, m_clock.now());
            movedAside = m_movedAsidePath.has_value();
            if (!movedAside) {
                error = SettingsError{"Wrenfold could not keep your unreadable settings file \u201C" +
                                      m_fileURL.string() +
                                      "\u201D aside, so it did not overwrite it. Move or mend it, then "
                                      "change the settings again."};
            }
        }
        if (!error) {
            m_loadProblem.reset();
            if (auto failure = AtomicFile::write(m_fileURL, SettingsCodec::encode(m_settings))) {
                error = SettingsError{"Wrenfold " + *failure +
                                      ". Check that the folder exists and is writable, then change the "
                                      "settings again."};
            }
        }
    }
    m_changed.notify();
    if (movedAside) {
        m_fileMovedAside.notify();
    }
    return error;
}

} // namespace wf
