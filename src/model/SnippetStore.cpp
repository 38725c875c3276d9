#include "model/SnippetStore.h"

#include "model/SnippetCodec.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace wf {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "Wrenfold";
constexpr const char* kFileName = "snippets.json";
constexpr const char* kNewAbbreviationPrefix = ".new";
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

template <typename Wide> std::int64_t saturated(Wide sum)
{
    return sum > kMax ? kMax : sum < kMin ? kMin : static_cast<std::int64_t>(sum);
}

bool entryExists(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The whole file, or nothing when it cannot be read. Never blocks on a pipe or device.
std::optional<std::string> readWhole(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.emplace();
        bytes->reserve(static_cast<std::size_t>(info.st_size));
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

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// A symbolic link is written through, so a link into the user's own folder stays a link.
fs::path writeTarget(const fs::path& file)
{
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(file, error))) {
        auto target = fs::canonical(file, error);
        if (!error) {
            return target;
        }
    }
    return file;
}

// A temporary file next to the target, written, flushed and renamed over it: a crash leaves
// the old file or the new one, never part of one.
bool writeAtomically(const fs::path& file, std::string_view bytes)
{
    std::string temporary = file.string() + ".saving-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool written = writeAll(fd, bytes);
    struct stat previous {};
    if (written && ::stat(file.c_str(), &previous) == 0) {
        written = ::fchmod(fd, previous.st_mode & 07777) == 0;
    }
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    written = written && ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
    }
    return written;
}

std::string timeStamp(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

fs::path freeAsideName(const fs::path& file, std::chrono::system_clock::time_point moment)
{
    const std::string base = file.filename().string() + ".unreadable-" + timeStamp(moment);
    fs::path candidate = file.parent_path() / base;
    for (int n = 2; entryExists(candidate); ++n) {
        candidate = file.parent_path() / (base + "-" + std::to_string(n));
    }
    return candidate;
}

// n for ".new<n>" written without leading zeros, n at most limit; 0 for anything else.
std::size_t newAbbreviationNumber(std::string_view abbreviation, std::size_t limit)
{
    const std::string_view prefix = kNewAbbreviationPrefix;
    if (abbreviation.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    const std::string_view digits = abbreviation.substr(prefix.size());
    if (digits.empty() || digits.front() == '0') {
        return 0;
    }
    std::size_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + static_cast<std::size_t>(c - '0');
        if (number > limit) {
            return 0;
        }
    }
    return number;
}

} // namespace

SnippetStore::SnippetStore(MainQueue& mainQueue, const Clock& clock) : m_mainQueue(mainQueue), m_clock(clock)
{
}

std::shared_ptr<SnippetStore> SnippetStore::create(MainQueue& mainQueue, const Clock& clock,
                                                   std::optional<fs::path> applicationSupportFolder)
{
    std::shared_ptr<SnippetStore> store(new SnippetStore(mainQueue, clock));
    store->load(std::move(applicationSupportFolder));
    return store;
}

void SnippetStore::load(std::optional<fs::path> applicationSupportFolder)
{
    if (!applicationSupportFolder) {
        // Nowhere to keep a file: the samples live in memory only.
        m_snippets = Snippet::samples();
        recountStatistics();
        m_loaded = true;
        return;
    }
    const fs::path folder = *applicationSupportFolder / kFolderName;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    m_fileURL = folder / kFileName;

    bool decoded = false;
    if (const auto bytes = readWhole(m_fileURL)) {
        auto list = SnippetCodec::decodeList(*bytes);
        if (auto* snippets = std::get_if<std::vector<Snippet>>(&list)) {
            m_snippets = std::move(*snippets);
            decoded = true;
        }
    }
    if (!decoded) {
        m_snippets = Snippet::samples();
    }
    giveDuplicatesFreshIds(m_snippets);
    recountStatistics();
    m_loaded = true;

    if (!entryExists(m_fileURL)) {
        m_unsaved = true;
        write();
    } else if (!decoded) {
        m_fileUndecodable = true;
    }
}

void SnippetStore::setSnippets(std::vector<Snippet> snippets)
{
    giveDuplicatesFreshIds(snippets);
    m_snippets = std::move(snippets);
    recountStatistics();
    changed(StoreChange{.kind = StoreChange::Kind::Reset, .snippets = {}});
}

void SnippetStore::replaceSnippet(const Snippet& edited)
{
    const auto index = indexOf(edited.id);
    if (!index) {
        return;
    }
    Snippet& current = m_snippets[*index];
    SnippetChange change{.kind = SnippetChange::Kind::Updated,
                         .id = edited.id,
                         .index = *index,
                         .members = SnippetChange::difference(current, edited),
                         .previous = current};
    addToStatistics(current, -1);
    current = edited;
    addToStatistics(current, 1);
    changed(StoreChange{.kind = StoreChange::Kind::Edit, .snippets = {std::move(change)}});
}

void SnippetStore::changed(const StoreChange& change)
{
    if (m_loaded) {
        m_unsaved = true;
    }
    m_changes.notify(change);
    m_snippetsChanged.notify();
    if (m_loaded) {
        scheduleSave();
    }
}

std::optional<std::size_t> SnippetStore::indexOf(const Uuid& id) const
{
    const auto found = std::find_if(m_snippets.begin(), m_snippets.end(),
                                    [&id](const Snippet& snippet) { return snippet.id == id; });
    if (found == m_snippets.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - m_snippets.begin());
}

void SnippetStore::giveDuplicatesFreshIds(std::vector<Snippet>& snippets)
{
    std::unordered_set<Uuid, UuidHash> seen;
    seen.reserve(snippets.size());
    for (Snippet& snippet : snippets) {
        while (!seen.insert(snippet.id).second) {
            snippet.id = Uuid::random();
        }
    }
}

void SnippetStore::addToStatistics(const Snippet& snippet, int sign)
{
    if (snippet.useCount == 0) {
        // The common case at start: no characters need counting.
        return;
    }
    const std::int64_t saved = std::max<std::int64_t>(0, text::graphemeCount(snippet.content) -
                                                             text::graphemeCount(snippet.abbreviation));
    const WideSum uses = snippet.useCount;
    m_totalExpansions += sign * uses;
    m_keystrokesSaved += sign * uses * saved;
}

void SnippetStore::recountStatistics()
{
    m_totalExpansions = 0;
    m_keystrokesSaved = 0;
    for (const Snippet& snippet : m_snippets) {
        addToStatistics(snippet, 1);
    }
}

std::int64_t SnippetStore::totalExpansions() const
{
    return saturated(m_totalExpansions);
}

std::int64_t SnippetStore::keystrokesSaved() const
{
    return saturated(m_keystrokesSaved);
}

void SnippetStore::recordUse(const Uuid& id)
{
    const auto index = indexOf(id);
    if (!index) {
        return;
    }
    Snippet& snippet = m_snippets[*index];
    if (snippet.useCount == kMax) {
        return;
    }
    SnippetChange change{.kind = SnippetChange::Kind::Updated,
                         .id = id,
                         .index = *index,
                         .members = SnippetChange::kUseCount,
                         .previous = snippet};
    addToStatistics(snippet, -1);
    ++snippet.useCount;
    addToStatistics(snippet, 1);
    changed(StoreChange{.kind = StoreChange::Kind::Edit, .snippets = {std::move(change)}});
}

Snippet SnippetStore::addNew()
{
    // Only numbers up to one past the list's length can be the first free one.
    const std::size_t limit = m_snippets.size() + 1;
    std::vector<bool> taken(limit + 1, false);
    for (const Snippet& snippet : m_snippets) {
        taken[newAbbreviationNumber(text::normalized(snippet.abbreviation), limit)] = true;
    }
    std::size_t n = 1;
    while (taken[n]) {
        ++n;
    }
    Snippet snippet{.abbreviation = kNewAbbreviationPrefix + std::to_string(n), .label = "", .content = ""};
    m_snippets.push_back(snippet);
    changed(StoreChange{.kind = StoreChange::Kind::Edit,
                        .snippets = {SnippetChange{.kind = SnippetChange::Kind::Added,
                                                   .id = snippet.id,
                                                   .index = m_snippets.size() - 1,
                                                   .members = SnippetChange::kAllMembers,
                                                   .previous = {}}}});
    return snippet;
}

void SnippetStore::remove(const Uuid& id)
{
    StoreChange change{.kind = StoreChange::Kind::Edit, .snippets = {}};
    if (const auto index = indexOf(id)) {
        addToStatistics(m_snippets[*index], -1);
        change.snippets.push_back(SnippetChange{.kind = SnippetChange::Kind::Removed,
                                                .id = id,
                                                .index = *index,
                                                .members = SnippetChange::kAllMembers,
                                                .previous = std::move(m_snippets[*index])});
        m_snippets.erase(m_snippets.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    changed(change);
}

std::vector<std::string> SnippetStore::conflicts(const Snippet& snippet) const
{
    std::vector<std::string> abbreviations;
    if (snippet.abbreviation.empty()) {
        return abbreviations;
    }
    for (const Snippet& other : m_snippets) {
        if (other.id != snippet.id && other.enabled && !other.abbreviation.empty() &&
            (text::hasPrefix(snippet.abbreviation, other.abbreviation) ||
             text::hasPrefix(other.abbreviation, snippet.abbreviation))) {
            abbreviations.push_back(other.abbreviation);
        }
    }
    return abbreviations;
}

void SnippetStore::merge(const std::vector<Snippet>& incoming)
{
    if (incoming.empty()) {
        return;
    }
    // The first snippet of each abbreviation, so a large import stays one pass.
    std::unordered_map<std::string, std::size_t> firstByAbbreviation;
    firstByAbbreviation.reserve(m_snippets.size() + incoming.size());
    for (std::size_t i = 0; i < m_snippets.size(); ++i) {
        firstByAbbreviation.emplace(text::normalized(m_snippets[i].abbreviation), i);
    }
    const std::size_t firstAdded = m_snippets.size();
    // Each existing snippet as it was before its first update, by position.
    std::unordered_map<std::size_t, Snippet> before;

    for (const Snippet& snippet : incoming) {
        const auto [found, isNew] =
            firstByAbbreviation.emplace(text::normalized(snippet.abbreviation), m_snippets.size());
        if (isNew) {
            Snippet added = snippet;
            added.id = Uuid::random();
            added.useCount = 0;
            m_snippets.push_back(std::move(added));
            continue;
        }
        Snippet& target = m_snippets[found->second];
        if (found->second < firstAdded) {
            before.try_emplace(found->second, target);
            addToStatistics(target, -1);
        }
        target.content = snippet.content;
        target.label = snippet.label;
        if (found->second < firstAdded) {
            addToStatistics(target, 1);
        }
    }

    StoreChange change{.kind = StoreChange::Kind::Batch, .snippets = {}};
    change.snippets.reserve(before.size() + m_snippets.size() - firstAdded);
    for (auto& [index, previous] : before) {
        const unsigned members = SnippetChange::difference(previous, m_snippets[index]);
        change.snippets.push_back(SnippetChange{.kind = SnippetChange::Kind::Updated,
                                                .id = previous.id,
                                                .index = index,
                                                .members = members,
                                                .previous = std::move(previous)});
    }
    std::sort(change.snippets.begin(), change.snippets.end(),
              [](const SnippetChange& a, const SnippetChange& b) { return a.index < b.index; });
    for (std::size_t i = firstAdded; i < m_snippets.size(); ++i) {
        change.snippets.push_back(SnippetChange{.kind = SnippetChange::Kind::Added,
                                                .id = m_snippets[i].id,
                                                .index = i,
                                                .members = SnippetChange::kAllMembers,
                                                .previous = {}});
    }
    changed(change);
}

std::variant<std::string, StoreError> SnippetStore::exportData() const
{
    try {
        return SnippetCodec::encodeList(m_snippets);
    } catch (const std::exception& error) {
        return StoreError{std::string("the snippets could not be written as JSON: ") + error.what()};
    }
}

void SnippetStore::saveNow()
{
    if (m_unsaved) {
        write();
    }
}

void SnippetStore::scheduleSave()
{
    if (m_saveWork) {
        m_saveWork->cancel();
    }
    std::weak_ptr<SnippetStore> weakStore = weak_from_this();
    m_saveWork = m_mainQueue.runAfter(kSaveDelaySeconds, [weakStore] {
        if (auto store = weakStore.lock()) {
            store->write();
        }
    });
}

void SnippetStore::write()
{
    if (m_fileURL.empty()) {
        return;
    }
    const auto data = exportData();
    const auto* bytes = std::get_if<std::string>(&data);
    if (bytes == nullptr) {
        return;
    }
    bool movedAside = false;
    if (m_fileUndecodable) {
        // The user's unreadable file is kept under another name; if that fails it stays
        // where it is and this save is skipped.
        if (entryExists(m_fileURL)) {
            const fs::path aside = freeAsideName(m_fileURL, m_clock.now());
            std::error_code error;
            fs::rename(m_fileURL, aside, error);
            if (error) {
                return;
            }
            m_movedAsidePath = aside;
            movedAside = true;
        }
        m_fileUndecodable = false;
    }
    if (writeAtomically(writeTarget(m_fileURL), *bytes)) {
        m_unsaved = false;
    }
    if (movedAside) {
        m_fileMovedAside.notify();
    }
}

} // namespace wf
