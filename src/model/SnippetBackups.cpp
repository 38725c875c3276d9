/*
 * Keeps dated copies of the snippets file in one folder, with the file names as the record of when
 * each was taken. beforeSave adds the day's copy and keepBeforeRestore a timed one; both hold
 * m_mutex while they write and then prune. Pruning and listing parse the names back and sort by
 * them, and listing also decodes each file to count its snippets.
 */
#include "model/SnippetBackups.h"

#include "model/AtomicFile.h"

#include <algorithm>
#include <ctime>
#include <system_error>
#include <tuple>

namespace wf {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "snippets-";
constexpr std::string_view kSuffix = ".json";
constexpr std::size_t kDateLength = 10; // YYYY-MM-DD
constexpr std::size_t kTimeLength = 6;  // HHMMSS

// localtime_r fills a buffer of the caller's, where localtime would share one between the threads
// that take copies.
std::tm localTime(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

std::string formatted(const std::tm& moment, const char* format)
{
    // The longest format used here gives 17 characters, as in 2025-01-31-142530, so the buffer has
    // room to spare.
    char text[32];
    std::strftime(text, sizeof text, format, &moment);
    return text;
}

bool digitsAt(std::string_view text, std::initializer_list<std::size_t> positions)
{
    // A position past the end counts as no digit, so a short text fails instead of being read out
    // of bounds.
    return std::all_of(positions.begin(), positions.end(),
                       [text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; });
}

// The backup a file name stands for, or nothing for any other file in the folder.
std::optional<SnippetBackups::Backup> backupNamed(const fs::path& file)
{
    const std::string name = file.filename().string();
    // The size goes first, so the arithmetic below cannot wrap: a name needs at least 9 + 10 + 5 =
    // 24 characters.
    if (name.size() < kPrefix.size() + kDateLength + kSuffix.size() || name.rfind(kPrefix, 0) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return std::nullopt;
    }
    const std::string stem = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const std::string date = stem.substr(0, kDateLength);
    if (!digitsAt(date, {0, 1, 2, 3, 5, 6, 8, 9}) || date[4] != '-' || date[7] != '-') {
        return std::nullopt;
    }
    // snippets-2025-01-31-142530.json has the stem 2025-01-31-142530 and gets the time 14:25:30. A
    // stem of the date alone leaves the time empty, and a stem of another length is no backup.
    std::string time;
    if (stem.size() == kDateLength + 1 + kTimeLength && stem[kDateLength] == '-') {
        const std::string digits = stem.substr(kDateLength + 1);
        if (!digitsAt(digits, {0, 1, 2, 3, 4, 5})) {
            return std::nullopt;
        }
        time = digits.substr(0, 2) + ":" + digits.substr(2, 2) + ":" + digits.substr(4, 2);
    } else if (stem.size() != kDateLength) {
        return std::nullopt;
    }
    // The count stays 0 until list() reads the file.
    return SnippetBackups::Backup{file, date, time, std::size_t{0}};
}

// Oldest first: by day, the daily copy before the copies taken later that day.
bool older(const SnippetBackups::Backup& a, const SnippetBackups::Backup& b)
{
    // Dates and times are zero-padded, so text order is time order, and an empty time sorts before
    // a filled one.
    return std::tie(a.date, a.time) < std::tie(b.date, b.time);
}

std::vector<SnippetBackups::Backup> backupsIn(const fs::path& folder)
{
    std::vector<SnippetBackups::Backup> backups;
    if (folder.empty()) {
        return backups;
    }
    std::error_code error;
    // The error_code forms do not throw: a folder that is missing or fails midway gives the
    // entries found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (auto backup = backupNamed(it->path())) {
            backups.push_back(std::move(*backup));
        }
    }
    std::sort(backups.begin(), backups.end(), older);
    return backups;
}

} // namespace

SnippetBackups::SnippetBackups(const Clock& clock, fs::path folder, std::size_t keepCount)
    : m_clock(clock), m_folder(std::move(folder)), m_keepCount(keepCount)
{
}

void SnippetBackups::beforeSave(const fs::path& snippetsFile, std::chrono::system_clock::time_point now)
{
    if (m_keepCount == 0 || m_folder.empty()) {
        return;
    }
    // The day comes from when the save was asked for, so one asked for just before midnight
    // belongs to the old day even if it is written after.
    const std::string day = formatted(localTime(now), "%Y-%m-%d");
    const std::lock_guard lock(m_mutex);
    if (day == m_doneDay) {
        return;
    }
    const fs::path copy = m_folder / (std::string(kPrefix) + day + std::string(kSuffix));
    // A copy already there, such as one from an earlier run that day, is left as it is: it holds
    // the list from before that day's first save.
    if (!AtomicFile::exists(copy)) {
        // The folder is made only once there is a file to copy.
        if (AtomicFile::copy(snippetsFile, copy)) {
            // Nothing to keep yet (a first run), unreadable, or not written (a full disk):
            // tried again at the next save.
            return;
        }
    }
    m_doneDay = day;
    prune(copy, now);
}

// Unlike the daily copy, this one is made even when m_keepCount is 0, and prune spares it as the
// one just made. Returns the failure, or nothing on success.
std::optional<std::string> SnippetBackups::keepBeforeRestore(std::string_view bytes)
{
    const auto now = m_clock.now();
    const fs::path copy = m_folder / (std::string(kPrefix) + formatted(localTime(now), "%Y-%m-%d-%H%M%S") +
                                      std::string(kSuffix));
    const std::lock_guard lock(m_mutex);
    std::error_code ignored;
    fs::create_directories(m_folder, ignored);
    if (auto failure = AtomicFile::write(copy, bytes)) {
        return failure;
    }
    prune(copy, now);
    return std::nullopt;
}

void SnippetBackups::prune(const fs::path& justMade, std::chrono::system_clock::time_point now) const
{
    const auto backups = backupsIn(m_folder);
    // Read once, since setKeepCount may change the value while the loop runs.
    const std::size_t keepCount = m_keepCount;
    if (backups.size() <= keepCount) {
        return;
    }
    // Copies dated after now (a clock once ahead, another machine's) are no restore made here.
    const std::tm local = localTime(now);
    const Backup present{.file = {},
                         .date = formatted(local, "%Y-%m-%d"),
                         .time = formatted(local, "%H:%M:%S"),
                         .snippetCount = std::size_t{0}};
    const Backup* lastUndo = nullptr;
    for (const Backup& backup : backups) {
        // The list runs oldest first, so the last match is the newest. A copy dated exactly now
        // still counts, because older is strict.
        if (!backup.time.empty() && !older(present, backup)) {
            lastUndo = &backup;
        }
    }
    // Visits the oldest ones beyond the limit: with 16 backups and a limit of 14, i is 0 and 1. A
    // protected copy among them is skipped and no newer one goes in its place, so more than the
    // limit can remain.
    for (std::size_t i = 0; i + keepCount < backups.size(); ++i) {
        if (backups[i].file.filename() == justMade.filename() || &backups[i] == lastUndo) {
            continue;
        }
        std::error_code ignored;
        fs::remove(backups[i].file, ignored);
    }
}

std::vector<SnippetBackups::Backup> SnippetBackups::list() const
{
    auto backups = backupsIn(m_folder);
    std::reverse(backups.begin(), backups.end());
    for (Backup& backup : backups) {
        // Each file is read and decoded in full, so the cost grows with the number and size of the
        // backups.
        auto snippets = read(backup);
        if (auto* error = std::get_if<DecodeError>(&snippets)) {
            backup.snippetCount = std::move(*error);
        } else {
            backup.snippetCount = std::get<std::vector<Snippet>>(snippets).size();
        }
    }
    return backups;
}

std::variant<std::vector<Snippet>, DecodeError> SnippetBackups::read(const Backup& backup)
{
    const auto bytes = AtomicFile::read(backup.file);
    if (!bytes) {
        return DecodeError{"the backup \u201C" + backup.file.filename().string() + "\u201D cannot be read"};
    }
    return SnippetCodec::decodeList(*bytes);
}

} // namespace wf
