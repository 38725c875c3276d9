/*
 * Recognizes the copies sync engines leave beside a file, lists them and moves them out of the
 * way. The listing runs each name in the folder through the same test: what lies between the
 * file's stem and its extension must match one marker pattern in full. Moving away is a separate
 * step that picks a free name first.
 */
#include "model/ConflictCopies.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <system_error>

namespace wf {

namespace fs = std::filesystem;

namespace {

// What the engines put between the file's stem and its extension.
const std::regex& markerPattern()
{
    // Built once, on first use. The possessive form takes a straight or a curly apostrophe, the
    // latter as its three UTF-8 bytes, and its optional number sits inside the outer parenthesis.
    static const std::regex pattern(
        R"(\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{1,16})"
        R"(| \(conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\))"
        R"(| \([^()/]+(?:'|\xE2\x80\x99)s conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2})"
        R"((?: \([0-9]+\))?\))");
    return pattern;
}

} // namespace

bool ConflictCopies::isCopyOf(std::string_view name, std::string_view fileName)
{
    const fs::path file(fileName);
    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    // The length test turns away the file itself and keeps stem and extension from overlapping in
    // a short name, which would make the marker's length below wrap around.
    if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) ||
        !name.ends_with(extension)) {
        return false;
    }
    const std::string marker(name.substr(stem.size(), name.size() - stem.size() - extension.size()));
    return std::regex_match(marker, markerPattern());
}

std::vector<fs::path> ConflictCopies::beside(const fs::path& file)
{
    std::vector<fs::path> copies;
    const std::string fileName = file.filename().string();
    std::error_code error;
    // A folder that cannot be opened gives an empty list; a failure midway keeps what was found so
    // far.
    for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (isCopyOf(name, fileName) && entry->is_regular_file(error)) {
            copies.push_back(entry->path());
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::variant<fs::path, std::string> ConflictCopies::putAway(const fs::path& copy, const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return "the folder " + folder.string() + " could not be made: " + error.message();
    }
    const std::string stem = copy.stem().string();
    const std::string extension = copy.extension().string();
    fs::path target = folder / copy.filename();
    // For "notes.json" the names tried are "notes.json", "notes-2.json", "notes-3.json". The link
    // itself is looked at, so a dangling one counts as taken; rename would replace it.
    for (int n = 2; fs::exists(fs::symlink_status(target, error)); ++n) {
        target = folder / (stem + "-" + std::to_string(n) + extension);
    }
    if (std::rename(copy.c_str(), target.c_str()) != 0) {
        return "it could not be moved to " + folder.string() + ": " + std::strerror(errno);
    }
    return target;
}

} // namespace wf
