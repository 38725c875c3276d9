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

namespace wf {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "Wrenfold";
constexpr const char* kFileName = "snippets.json";
constexpr const char* kNewAbbreviationPrefix = ".new";
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? kMax : kMin;
    }
    return sum;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return (a < 0) != (b < 0) ? kMin : kMax;
    }
    return product;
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
                                                   std::optional<fs::path> dataFolder)
{
    std::shared_ptr<SnippetStore> store(new SnippetStore(mainQueue, clock));
    store->load(std::move(dataFolder));
    return store;
}

void SnippetStore::load(std::optional<fs::path> dataFolder)
{
    if (!dataFolder) {
        // Nowhere to keep a file: the samples live in memory only.
        m_snippets = Snippet::samples();
        m_loaded = true;
        return;
    }
    const fs::path folder = *dataFolder / kFolderName;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    m_filePath = folder / kFileName;

    bool decoded = false;
    if (const auto bytes = readWhole(m_filePath)) {
        auto list = SnippetCodec::decodeList(*bytes);
        if (auto* snippets = std::get_if<std::vector<Snippet>>(&list)) {
            m_snippets = std::move(*snippets);
            decoded = true;
        }
    }
    if (!decoded) {
        m_snippets = Snippet::samples();
    }
    m_loaded = true;

    if (!entryExists(m_filePath)) {
        m_unsaved = true;
        write();
    } else if (!decoded) {
        m_fileUndecodable = true;
    }
}

void SnippetStore::setSnippets(std::vector<Snippet> snippets)
{
    m_snippets = std::move(snippets);
    assign();
}

void SnippetStore::replaceSnippet(const Snippet& edited)
{
    if (const auto index = firstWithId(edited.id)) {
        m_snippets[*index] = edited;
        assign();
    }
}

void SnippetStore::assign()
{
    ++m_generation;
    if (m_loaded) {
        m_unsaved = true;
    }
    m_snippetsChanged.notify();
    if (m_loaded) {
        scheduleSave();
    }
}

std::optional<std::size_t> SnippetStore::firstWithId(const Uuid& id) const
{
    const auto found = std::find_if(m_snippets.begin(), m_snippets.end(),
                                    [&id](const Snippet& snippet) { return snippet.id == id; });
    if (found == m_snippets.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - m_snippets.begin());
}

std::int64_t SnippetStore::totalExpansions() const
{
    std::int64_t total = 0;
    for (const Snippet& snippet : m_snippets) {
        total = saturatingAdd(total, snippet.useCount);
    }
    return total;
}

std::int64_t SnippetStore::keystrokesSaved() const
{
    std::int64_t total = 0;
    for (const Snippet& snippet : m_snippets) {
        const std::int64_t saved = std::max<std::int64_t>(0, text::graphemeCount(snippet.content) -
                                                                 text::graphemeCount(snippet.abbreviation));
        total = saturatingAdd(total, saturatingMultiply(snippet.useCount, saved));
    }
    return total;
}

void SnippetStore::recordUse(const Uuid& id)
{
    if (const auto index = firstWithId(id)) {
        Snippet& snippet = m_snippets[*index];
        snippet.useCount = saturatingAdd(snippet.useCount, 1);
        assign();
    }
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
    assign();
    return snippet;
}

void SnippetStore::remove(const Uuid& id)
{
    std::erase_if(m_snippets, [&id](const Snippet& snippet) { return snippet.id == id; });
    assign();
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
    // The first snippet of each abbreviation, so a large import stays one pass.
    std::unordered_map<std::string, std::size_t> firstByAbbreviation;
    std::uint64_t indexedGeneration = m_generation + 1;
    const auto find = [&](const std::string& key) -> std::optional<std::size_t> {
        if (indexedGeneration != m_generation) {
            firstByAbbreviation.clear();
            for (std::size_t i = 0; i < m_snippets.size(); ++i) {
                firstByAbbreviation.emplace(text::normalized(m_snippets[i].abbreviation), i);
            }
            indexedGeneration = m_generation;
        }
        const auto found = firstByAbbreviation.find(key);
        return found == firstByAbbreviation.end() ? std::nullopt : std::optional(found->second);
    };
    // Our own assignments keep the index right; one more means an observer changed the list.
    const auto assignKeepingIndex = [&] {
        const bool current = indexedGeneration == m_generation;
        assign();
        if (current && m_generation == indexedGeneration + 1) {
            indexedGeneration = m_generation;
        }
    };

    for (const Snippet& snippet : incoming) {
        const std::string key = text::normalized(snippet.abbreviation);
        if (const auto index = find(key)) {
            m_snippets[*index].content = snippet.content;
            assignKeepingIndex();
            if (const auto again = find(key)) {
                m_snippets[*again].label = snippet.label;
                assignKeepingIndex();
            }
        } else {
            Snippet added = snippet;
            added.id = Uuid::random();
            added.useCount = 0;
            m_snippets.push_back(std::move(added));
            firstByAbbreviation.emplace(key, m_snippets.size() - 1);
            assignKeepingIndex();
        }
    }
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
    if (m_filePath.empty()) {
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
        if (entryExists(m_filePath)) {
            const fs::path aside = freeAsideName(m_filePath, m_clock.now());
            std::error_code error;
            fs::rename(m_filePath, aside, error);
            if (error) {
                return;
            }
            m_movedAsidePath = aside;
            movedAside = true;
        }
        m_fileUndecodable = false;
    }
    if (writeAtomically(writeTarget(m_filePath), *bytes)) {
        m_unsaved = false;
    }
    if (movedAside) {
        m_fileMovedAside.notify();
    }
}

} // namespace wf
