/*
 * Turns a window's class and instance names into the application name its desktop entry declares.
 * The first question reads the entry files of the given folders into one list, and later questions
 * use that list, so files changed afterwards go unnoticed. Folder order is precedence: of files
 * with the same name, the first one met counts. Each answer is kept per pair of names.
 */
#include "platform/linux/DesktopEntryNames.h"

#include "model/BoundedFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <system_error>
#include <variant>

namespace wf {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text)
{
    // Taking each byte as unsigned char matters: tolower is undefined for the negative values a
    // plain char may hold in non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> splitColons(const char* value)
{
    std::vector<std::string> parts;
    std::stringstream stream(value);
    std::string part;
    while (std::getline(stream, part, ':')) {
        // Empty and relative parts are dropped: "/usr/share::data" gives only "/usr/share".
        if (!part.empty() && part.front() == '/') {
            parts.push_back(part);
        }
    }
    return parts;
}

// The program an Exec line starts, without its folder: "env FOO=1 mousepad %U" gives "mousepad".
std::string programOf(const std::string& exec)
{
    std::stringstream words(exec);
    std::string word;
    while (words >> word) {
        if (word == "env" || word.find('=') != std::string::npos) {
            continue;
        }
        // Quotes go before the path is cut, or "/usr/bin/foo" in quotes would leave one at the end
        // of foo.
        word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
        return fs::path(word).filename().string();
    }
    return "";
}

} // namespace

std::vector<fs::path> DesktopEntryNames::defaultFolders()
{
    std::vector<fs::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME counts as unset, so HOME decides. The user's folder goes in first,
    // which lets its entries replace the system's.
    if (dataHome != nullptr && dataHome[0] == '/') {
        folders.push_back(fs::path(dataHome) / "applications");
    } else if (home != nullptr && home[0] == '/') {
        folders.push_back(fs::path(home) / ".local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::vector<std::string> dirs =
        splitColons(dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share");
    for (const std::string& dir : dirs) {
        folders.push_back(fs::path(dir) / "applications");
    }
    return folders;
}

DesktopEntryNames::DesktopEntryNames(std::vector<fs::path> folders) : m_folders(std::move(folders))
{
}

void DesktopEntryNames::loadOnce()
{
    if (m_entries) {
        return;
    }
    // Set before any reading, so a search that finds nothing still counts as done and is not
    // repeated.
    m_entries.emplace();
    std::set<std::string> seen;
    for (const fs::path& folder : m_folders) {
        std::error_code error;
        // An error, such as a missing folder, ends the walk of this folder only; the next one
        // starts with a fresh error code.
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            // The name is noted before the file is read, so a hidden or unreadable entry in an
            // earlier folder still masks its namesake in a later one.
            if (it->path().extension() != ".desktop" || !seen.insert(it->path().filename().string()).second) {
                continue;
            }
            // Unreadable, not a regular file, or larger than any real entry: it names nothing.
            const auto bytes = BoundedFile::read(it->path(), kMaxEntryBytes);
            const auto* text = std::get_if<std::string>(&bytes);
            if (text == nullptr) {
                continue;
            }
            std::istringstream file(*text);
            Entry entry{lower(it->path().stem().string()), "", "", ""};
            bool inMainGroup = false;
            bool hidden = false;
            for (std::string line; std::getline(file, line);) {
                if (!line.empty() && line.front() == '[') {
                    // Other groups, such as an entry's actions, carry their own Name and Exec,
                    // which would overwrite the application's.
                    inMainGroup = line == "[Desktop Entry]";
                    continue;
                }
                if (!inMainGroup) {
                    continue;
                }
                const auto equals = line.find('=');
                if (equals == std::string::npos) {
                    continue;
                }
                std::string key = line.substr(0, equals);
                // "Name = Files" gives "Name" and "Files". A translated key such as "Name[de]"
                // stays whole and matches none of the keys below.
                key.erase(key.find_last_not_of(' ') + 1);
                std::string value = line.substr(equals + 1);
                value.erase(0, value.find_first_not_of(' '));
                if (key == "Name") {
                    entry.name = value;
                } else if (key == "StartupWMClass") {
                    entry.wmClass = lower(value);
                } else if (key == "Exec") {
                    entry.program = lower(programOf(value));
                } else if (key == "NoDisplay" || key == "Hidden") {
                    hidden = hidden || value == "true";
                }
            }
            if (!entry.name.empty() && !hidden) {
                m_entries->push_back(std::move(entry));
            }
        }
    }
}

std::optional<std::string> DesktopEntryNames::nameFor(const std::string& className,
                                                      const std::string& instanceName)
{
    // The line break keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise share a
    // key.
    const std::string key = className + '\n' + instanceName;
    if (const auto cached = m_cache.find(key); cached != m_cache.end()) {
        return cached->second;
    }
    loadOnce();
    const std::string wanted = lower(className);
    const std::string program = lower(instanceName);
    // The surest sign first: the class the entry declares, then its file name, then its program.
    std::optional<std::string> found;
    // Each test runs over the whole list before the next is tried, so a declared class in the last
    // folder beats a mere file name in the first.
    for (const auto& matches : {
             std::function<bool(const Entry&)>([&](const Entry& e) {
                 return !e.wmClass.empty() && (e.wmClass == wanted || e.wmClass == program);
             }),
             std::function<bool(const Entry&)>([&](const Entry& e) {
                 // Without a dot, rfind gives npos, and adding 1 wraps to 0, which keeps the whole
                 // stem; "org.gnome.nautilus" gives "nautilus".
                 const std::string last = e.stem.substr(e.stem.rfind('.') + 1);
                 return e.stem == wanted || e.stem == program || last == wanted || last == program;
             }),
             std::function<bool(const Entry&)>(
                 [&](const Entry& e) { return !e.program.empty() && e.program == program; }),
         }) {
        const auto entry = std::find_if(m_entries->begin(), m_entries->end(), matches);
        if (entry != m_entries->end()) {
            found = entry->name;
            break;
        }
    }
    // A miss is stored too, so an unknown window costs one search.
    m_cache.emplace(key, found);
    return found;
}

} // namespace wf
