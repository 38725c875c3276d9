/*
 * Turns starting at login on and off by writing, inspecting and deleting one desktop entry in the
 * user's autostart folder. The object keeps no on/off state of its own: status() reads the file
 * afresh on each call, so changes made by other programs count too. registerItem() builds the text
 * from the executable path, writes it to a temporary file in the same folder and renames that into
 * place, while unregisterItem() deletes the entry. All three get the location from entryPath(),
 * which gives none without a config folder, and each has its own answer for that case.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "model/BoundedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>

namespace wf {

namespace {

// A carriage return counts as blank, so a file with CRLF line ends parses the same. Text that is
// all blank gives an empty string.
std::string trimmed(std::string_view text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// Hidden=true in the [Desktop Entry] group means "deleted" to every autostart implementation.
bool isHidden(std::istream& in)
{
    bool inMainGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        // The header must match exactly, so a Hidden key in another group, or above the first
        // header, has no effect.
        if (text.front() == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        // Blanks around the equals sign are dropped, so "Hidden = true" counts, but the comparison
        // is case-sensitive and "True" does not. One matching line decides, whatever the lines
        // after it say.
        if (inMainGroup && equals != std::string::npos &&
            trimmed(std::string_view(text).substr(0, equals)) == "Hidden" &&
            trimmed(std::string_view(text).substr(equals + 1)) == "true") {
            return true;
        }
    }
    return false;
}

std::string describe(const char* what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error) + ".";
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::optional<std::filesystem::path> configHome,
                                             std::filesystem::path executable)
    : m_configHome(std::move(configHome)), m_executable(std::move(executable))
{
}

std::filesystem::path XdgAutostartLoginItem::runningExecutable()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read becomes an empty path, which registerItem() refuses with a message instead of
    // writing an entry that starts nothing.
    if (error) {
        return {};
    }
    return installedPath(path.string());
}

std::filesystem::path XdgAutostartLoginItem::installedPath(std::string linkTarget)
{
    // After an upgrade replaced the binary under the running program, the link names the old
    // file with this suffix; the entry must start the new one at the same path.
    constexpr std::string_view kReplacedSuffix = " (deleted)";
    // "/usr/bin/wrenfold (deleted)" becomes "/usr/bin/wrenfold". A target that is nothing but the
    // suffix stays as it is, so stripping never yields an empty path.
    if (linkTarget.size() > kReplacedSuffix.size() && linkTarget.ends_with(kReplacedSuffix)) {
        linkTarget.resize(linkTarget.size() - kReplacedSuffix.size());
    }
    return linkTarget;
}

// Applies three layers, which a reader of the entry undoes in reverse: argument quoting, percent
// doubling, then string escaping. For /opt/a$b the quoting gives "/opt/a\$b", and the string
// escape doubles the backslash, so the file holds "/opt/a\\$b". In another order the reader would
// get a different path back.
std::string XdgAutostartLoginItem::execValue(const std::string& path)
{
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string argument;
    if (path.find_first_of(kReserved) == std::string::npos) {
        argument = path;
    } else {
        argument = "\"";
        for (const char c : path) {
            // Inside double quotes only these four characters need a backslash; the quotes alone
            // cover the other reserved ones, such as a space.
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                argument += '\\';
            }
            argument += c;
        }
        argument += '"';
    }
    // Then "%%", since a lone % starts a field code, and the escapes of every string value.
    std::string value;
    for (const char c : argument) {
        value += c;
        if (c == '%') {
            value += '%';
        }
    }
    return stringValue(value);
}

std::string XdgAutostartLoginItem::stringValue(const std::string& text)
{
    std::string value;
    for (const char c : text) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::optional<std::filesystem::path> XdgAutostartLoginItem::entryPath() const
{
    if (!m_configHome) {
        return std::nullopt;
    }
    return *m_configHome / "autostart" / kFileName;
}

std::string XdgAutostartLoginItem::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Wrenfold\n"
           "Comment=Replace abbreviations with your snippets as you type, in any application\n"
           "Exec=" +
           execValue(m_executable.string()) +
           "\n"
           // The session skips the entry quietly once the program is uninstalled.
           "TryExec=" +
           stringValue(m_executable.string()) +
           "\n"
           "Icon=wrenfold\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::int64_t XdgAutostartLoginItem::status()
{
    const auto path = entryPath();
    if (!path) {
        return kStatusNotFound;
    }
    // An entry that cannot be read, or is no regular file of an entry's size, starts nothing.
    const auto bytes = BoundedFile::read(*path, kMaxEntryBytes);
    const auto* text = std::get_if<std::string>(&bytes);
    if (text == nullptr) {
        return kStatusNotRegistered;
    }
    std::istringstream in(*text);
    return isHidden(in) ? kStatusNotRegistered : kStatusEnabled;
}

// Returns none on success. An existing entry is replaced whole, so one marked Hidden=true becomes
// enabled again.
std::optional<PlatformError> XdgAutostartLoginItem::registerItem()
{
    const auto path = entryPath();
    if (!path) {
        return PlatformError{"There is no home folder to hold the autostart entry: set HOME (or "
                             "XDG_CONFIG_HOME) to an absolute path."};
    }
    if (m_executable.empty() || !m_executable.is_absolute()) {
        return PlatformError{"The path of the running program is unknown (/proc/self/exe cannot be "
                             "read), so no autostart entry can start it."};
    }
    std::error_code folderError;
    std::filesystem::create_directories(path->parent_path(), folderError);
    if (folderError) {
        return PlatformError{"Could not create the folder " + path->parent_path().string() + ": " +
                             folderError.message() + ". Check that it can be created and written."};
    }

    // Written next to the entry and renamed over it, so the session never reads half a file.
    std::string temporary = (path->parent_path() / ".wrenfold.desktop.XXXXXX").string();
    // mkstemp writes the name it chose over the six X in this string, so the rename and unlink
    // below act on the real file.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return PlatformError{describe("Could not write the autostart entry in", path->parent_path(), errno) +
                             " Check that the folder is writable."};
    }
    const std::string text = entryText();
    std::size_t written = 0;
    int error = 0;
    // write() may take just part of the text, or be interrupted by a signal before taking any, so
    // the loop goes on from the count reached so far.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file accessible to its owner alone, so the mode is widened before the
    // rename makes the entry visible. From here on the first error is kept and the remaining steps
    // are skipped, except close(), which must run in either case to release the descriptor.
    if (error == 0 && fchmod(fd, 0644) != 0) {
        error = errno;
    }
    // The data has to reach the disk before the rename does, or a crash could leave the entry's
    // name on an empty file.
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && std::rename(temporary.c_str(), path->c_str()) != 0) {
        error = errno;
    }
    // On this path the rename did not take place, so an earlier entry is untouched and just the
    // temporary file has to go.
    if (error != 0) {
        ::unlink(temporary.c_str());
        return PlatformError{describe("Could not write the autostart entry", *path, error) +
                             " Check that the folder is writable and the disk is not full."};
    }
    return std::nullopt;
}

std::optional<PlatformError> XdgAutostartLoginItem::unregisterItem()
{
    const auto path = entryPath();
    if (!path) {
        return std::nullopt;
    }
    // An entry that is already gone counts as removed, so calling this twice is no error.
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
        return PlatformError{describe("Could not remove the autostart entry", *path, errno) +
                             " Check that its folder is writable, or delete the file by hand."};
    }
    return std::nullopt;
}

} // namespace wf
