/*
 * Keeps the snippet list in memory with an id index and running use totals, and carries it to and
 * from a JSON file. A list enters through readFile, which touches no store state, and adoptLoaded,
 * which installs it and sets up the writer; before that, edits are neither numbered nor saved. An
 * edit in memory updates rows, index and totals, then goes through changed(), which numbers it,
 * tells writer and listeners and starts the save delay. Finished writes are polled for on the main
 * queue, and sequence numbers tell which changes they cover. Uses the file cannot take wait in a
 * ledger.
 */
#include "model/SnippetStore.h"

#include "model/SnippetCodec.h"
#include "model/SnippetFileWriter.h"
#include "text/CaseMapping.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// Shared by addNew, which builds abbreviations from it, and newAbbreviationNumber, which takes
// them apart; the two must agree.
constexpr const char* kNewAbbreviationPrefix = ".new";
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Clamps to the 64-bit range. The comparisons are made in the wide type, so the cast only sees
// values that fit: kMax + 1 gives kMax.
template <typename Wide> std::int64_t saturated(Wide sum)
{
    return sum > kMax ? kMax : sum < kMin ? kMin : static_cast<std::int64_t>(sum);
}

// A file's bytes, followed by SnippetCodec::kReadPadding readable bytes so the decoder needs no copy.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    // Bytes allocated, the padding included. The decoder is given this beside the size, so it
    // knows how far past the text it may read.
    std::size_t capacity = 0;
};

std::string tooLarge()
{
    return "it is larger than " + std::to_string(SnippetStore::kMaxFileBytes >> 20U) + " MiB";
}

// The whole file, or why it was not read. Never blocks on a pipe or device, and never reads a
// file beyond the size limit.
std::variant<FileBytes, std::string> readWhole(const fs::path& file)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before fstat could
    // tell that it is no regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat info {};
    // Starts out as a refusal, so a path that assigns nothing below still returns a reason. The
    // index picks the string alternative.
    std::variant<FileBytes, std::string> result(std::in_place_index<1>, "it is not a regular file");
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::uintmax_t>(info.st_size) > SnippetStore::kMaxFileBytes) {
            result = tooLarge();
        } else {
            // One byte more than the file's size shows whether it grew meanwhile.
            FileBytes bytes;
            // A file of 100 bytes gets room for 101 and the padding. If 101 bytes arrive, the file
            // has grown since fstat; if 100 arrive, the next read returns 0 and the loop ends
            // without reallocating.
            bytes.capacity = static_cast<std::size_t>(info.st_size) + 1 + SnippetCodec::kReadPadding;
            // A plain new[] leaves the bytes uninitialised, which saves clearing a buffer that is
            // about to be filled. The padding may be read but holds no meaningful values.
            bytes.data.reset(new char[bytes.capacity]);
            int code = 0;
            for (;;) {
                // The usable part is full. Reading on without growing would ask for 0 bytes, and
                // the 0 returned would look like the end of the file.
                if (bytes.size + SnippetCodec::kReadPadding == bytes.capacity) {
                    if (bytes.size > SnippetStore::kMaxFileBytes) {
                        break;
                    }
                    const std::size_t grown = bytes.capacity * 2;
                    std::unique_ptr<char[]> larger(new char[grown]);
                    std::memcpy(larger.get(), bytes.data.get(), bytes.size);
                    bytes.data = std::move(larger);
                    bytes.capacity = grown;
                }
                // The request stops short of the padding, so those bytes remain after the text
                // however much is read.
                const ssize_t count = ::read(fd, bytes.data.get() + bytes.size,
                                             bytes.capacity - SnippetCodec::kReadPadding - bytes.size);
                if (count > 0) {
                    bytes.size += static_cast<std::size_t>(count);
                } else if (count == 0) {
                    break;
                } else if (errno != EINTR) {
                    // EINTR falls through to another read; any other error ends the loop and
                    // becomes the reason returned.
                    code = errno;
                    break;
                }
            }
            if (code != 0) {
                result = std::strerror(code);
            } else if (bytes.size > SnippetStore::kMaxFileBytes) {
                // Checked again after reading, because the file may have grown past the limit
                // since fstat reported its size.
                result = tooLarge();
            } else {
                result = std::move(bytes);
            }
        }
    }
    ::close(fd);
    return result;
}

// User-perceived characters. Text made only of code points that always stand alone (below the
// combining marks at U+0300, general punctuation but the joiners, currency signs) needs no
// segmentation, which keeps counting a large list at start cheap.
std::int64_t characterCount(std::string_view utf8)
{
    // Read as unsigned, since the lead byte comparisons below would fail for bytes from 0x80 up
    // where char is signed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::int64_t count = 0;
    for (std::size_t i = 0; i < size; ++count) {
        const unsigned char lead = bytes[i];
        // ASCII, one byte each: "a\r\nb" counts as 3.
        if (lead < 0x80) {
            // CR LF is one character.
            i += lead == '\r' && i + 1 < size && bytes[i + 1] == '\n' ? 2 : 1;
        } else if (lead >= 0xC2 && lead <= 0xCB && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
            // Leads C2 to CB cover U+0080 to U+02FF, so "é" as C3 A9 counts once. CC is where the
            // combining marks begin and falls through to full segmentation.
            i += 2;
        } else if (lead == 0xE2 && i + 2 < size && (bytes[i + 2] & 0xC0) == 0x80 &&
                   ((bytes[i + 1] == 0x80 && bytes[i + 2] != 0x8C && bytes[i + 2] != 0x8D) ||
                    (bytes[i + 1] == 0x81 && bytes[i + 2] <= 0xAF) ||
                    (bytes[i + 1] == 0x82 && bytes[i + 2] >= 0xA0))) {
            // The three ranges are U+2000 to U+203F without U+200C and U+200D, U+2040 to U+206F,
            // and U+20A0 to U+20BF. The euro sign, E2 82 AC, matches the last.
            i += 3;
        } else {
            // Starts again from the beginning and drops the count so far, because a combining mark
            // belongs to a character already counted. Malformed bytes end up here too.
            return text::graphemeCount(utf8);
        }
    }
    return count;
}

// n for ".new<n>" written without leading zeros, n at most limit; 0 for anything else.
std::size_t newAbbreviationNumber(std::string_view abbreviation, std::size_t limit)
{
    const std::string_view prefix = kNewAbbreviationPrefix;
    if (abbreviation.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    const std::string_view digits = abbreviation.substr(prefix.size());
    // ".new", ".new0" and ".new07" all give 0, because addNew never produces such spellings and
    // they block no number.
    if (digits.empty() || digits.front() == '0') {
        return 0;
    }
    std::size_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + static_cast<std::size_t>(c - '0');
        // Stopping as soon as the limit is passed keeps number small before the next
        // multiplication, so a long run of digits cannot overflow it. With limit 4, ".new12"
        // reaches 12 at its second digit and gives 0.
        if (number > limit) {
            return 0;
        }
    }
    return number;
}

} // namespace

SnippetStore::SnippetStore(MainQueue& mainQueue, const Clock& clock, SystemLog& systemLog)
    : m_mainQueue(mainQueue), m_clock(clock), m_systemLog(systemLog)
{
}

// Drops the timers still pending. Their closures hold weak pointers and would do nothing anyway.
// No save is started here, so a caller who wants the last edits on disk calls saveNow first.
SnippetStore::~SnippetStore()
{
    for (const auto& work : {m_saveWork, m_checkWork, m_retryWork}) {
        if (work) {
            work->cancel();
        }
    }
}

// Reads and installs the list on the calling thread. A caller of createUnloaded does the same in
// two steps, and can run readFile elsewhere because it uses only the path.
std::shared_ptr<SnippetStore> SnippetStore::create(MainQueue& mainQueue, const Clock& clock,
                                                   SystemLog& systemLog, std::optional<fs::path> dataFolder)
{
    auto store = createUnloaded(mainQueue, clock, systemLog, std::move(dataFolder));
    store->adoptLoaded(readFile(store->m_filePath));
    return store;
}

std::shared_ptr<SnippetStore> SnippetStore::createUnloaded(MainQueue& mainQueue, const Clock& clock,
                                                           SystemLog& systemLog,
                                                           std::optional<fs::path> dataFolder)
{
    // Shared ownership is required: the timers get their weak pointers from weak_from_this.
    std::shared_ptr<SnippetStore> store(new SnippetStore(mainQueue, clock, systemLog));
    store->placeFile(std::move(dataFolder));
    return store;
}

// Opens one given file instead of the usual folder. No folder is created, and a missing or
// unusable file leaves the list empty rather than filled with samples, so no first-run save
// happens either. The caller still has to pass a result to adoptLoaded.
std::shared_ptr<SnippetStore> SnippetStore::createForFile(MainQueue& mainQueue, const Clock& clock,
                                                          SystemLog& systemLog, fs::path file, bool readOnly)
{
    std::shared_ptr<SnippetStore> store(new SnippetStore(mainQueue, clock, systemLog));
    store->m_filePath = std::move(file);
    store->m_readOnly = readOnly;
    store->m_samplesWhenUnread = false;
    return store;
}

void SnippetStore::placeFile(std::optional<fs::path> dataFolder)
{
    if (!dataFolder) {
        // Nowhere to keep a file: the samples live in memory only.
        return;
    }
    const fs::path folder = *dataFolder / kFolderName;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    m_filePath = folder / kFileName;
}

// The outcomes adoptLoaded tells apart: no file (fileExisted false, no snippets), a decoded list
// (snippets set), and a file that is there but unusable (fileExisted true, no snippets, reason and
// problem filled in).
LoadedSnippets SnippetStore::readFile(const fs::path& file)
{
    LoadedSnippets loaded;
    // Taken before the file is touched; adoptLoaded passes it on as the reference time for
    // clearing stale temporary files.
    loaded.startedAt = fs::file_time_type::clock::now();
    if (file.empty()) {
        return loaded;
    }
    // A link whose target is missing (a dotfile manager that has not deployed yet) counts as no
    // file: the first save creates its target.
    std::error_code ignored;
    loaded.fileExisted = fs::exists(fs::status(file, ignored));
    if (!loaded.fileExisted) {
        return loaded;
    }
    auto bytes = readWhole(file);
    if (auto* read = std::get_if<FileBytes>(&bytes)) {
        auto list = SnippetCodec::decodeList(std::string_view(read->data.get(), read->size), read->capacity);
        // Frees the raw text before the rows are built, so the two are not in memory together. The
        // decoded snippets must own their strings by this point.
        read->data.reset();
        if (auto* snippets = std::get_if<std::vector<Snippet>>(&list)) {
            // The rows are made here too, so the main thread only takes them over.
            loaded.snippets = SnippetList(std::move(*snippets));
        } else {
            loaded.reason = std::get<DecodeError>(list).description;
            loaded.problem = "The snippets file " + file.string() + " could not be used (" + loaded.reason +
                             "); it is kept beside the new one.";
        }
    } else {
        loaded.reason = std::get<1>(bytes);
        loaded.problem = "The snippets file " + file.string() + " was not read (" + loaded.reason +
                         "); it is kept beside the new one.";
    }
    return loaded;
}

// Installs a read result, once; a second call does nothing. The order matters: list, index and
// totals first, then the writer with its base rows, then the notices, and last the changes that
// need all of these.
void SnippetStore::adoptLoaded(LoadedSnippets loaded)
{
    if (m_loaded) {
        return;
    }
    if (!loaded.problem.empty()) {
        m_systemLog.write(loaded.problem);
    }
    const bool decoded = loaded.snippets.has_value();
    // An unusable or missing file yields the samples, or an empty list for a store made by
    // createForFile.
    m_snippets = decoded               ? std::move(*loaded.snippets)
                 : m_samplesWhenUnread ? SnippetList(Snippet::samples())
                                       : SnippetList();
    indexIds();
    recountStatistics();
    // Set before the notices, so an edit made by a listener is already numbered and scheduled by
    // changed().
    m_loaded = true;

    if (!m_filePath.empty() && m_readOnly) {
        // No writer is created for a read-only file; the rows are kept only as the base for
        // comparing later versions of it.
        m_savedRows = std::make_shared<const SnippetList::Rows>(m_snippets.rows());
    } else if (!m_filePath.empty()) {
        // The flag is true for a file that exists but could not be decoded: it must be moved
        // aside, not overwritten, by the first write.
        m_writer = std::make_unique<SnippetFileWriter>(m_filePath, loaded.fileExisted && !decoded);
        m_writer->sweepStaleTemporaries(loaded.startedAt);
        m_writer->setBeforeReplace(m_beforeReplace);
        m_savedRows = std::make_shared<const SnippetList::Rows>(m_snippets.rows());
        m_writer->reset(m_savedRows);
        // Stays false while samples or an empty list stand in for an unusable file, which keeps
        // applyInheritedUses from spending held counts on them.
        m_listFromFile = decoded || !loaded.fileExisted;
    }
    const StoreChange change{.kind = StoreChange::Kind::Reset, .snippets = {}};
    m_changes.notify(change);
    m_snippetsChanged.notify();
    m_listLoaded.notify();
    // Comes after the notices, so listeners know the loaded list before they hear of an edit to
    // it.
    applyInheritedUses();
    // The Reset above went straight to the listeners and was not numbered, so the sequence is set
    // by hand to give saveNow something to write. An existing file, even an undecodable one, is
    // left alone here.
    if (m_writer && !loaded.fileExisted && m_samplesWhenUnread) {
        // A first run leaves a file behind before anything else happens.
        m_changeSequence = 1;
        saveNow();
    }
}

// Swaps the whole list without comparing it to the old one, unlike replaceRows. Held counts are
// tried again afterwards, since the new list may contain ids the old one lacked.
void SnippetStore::setSnippets(std::vector<Snippet> snippets)
{
    m_snippets = SnippetList(std::move(snippets));
    indexIds();
    recountStatistics();
    changed(StoreChange{.kind = StoreChange::Kind::Reset, .snippets = {}});
    applyInheritedUses();
}

// Counts as an edit made here, so it is numbered and saved; adoptFromFile uses the same path
// without either.
void SnippetStore::replaceRows(SnippetList::Rows rows)
{
    putRows(std::move(rows), false);
}

// Replaces the list with as small a notice as possible. The same ids at the same positions become
// one Edit naming the rows that differ; anything else becomes a Reset.
void SnippetStore::putRows(SnippetList::Rows rows, bool fromFile)
{
    // Past this many rows changed, starting over costs less than naming each.
    constexpr std::size_t kMostNamedChanges = 4096;
    const SnippetList::Rows& current = m_snippets.rows();
    std::vector<std::size_t> differing;
    // Also turns false when too many rows differ, so from here on it means that the changes can be
    // named one by one.
    bool sameIds = rows.size() == current.size();
    for (std::size_t i = 0; sameIds && i < rows.size(); ++i) {
        if (rows[i] != current[i]) {
            // The size is tested before the push: the 4096th difference is still accepted, the
            // 4097th switches to a Reset.
            sameIds = rows[i]->id == current[i]->id && differing.size() < kMostNamedChanges;
            differing.push_back(i);
        }
    }
    // Rows from the file skip changed(): numbering them would make the list look unsaved and write
    // the file's own content back to it.
    const auto notify = [&](const StoreChange& change) {
        if (fromFile) {
            m_changes.notify(change);
            m_snippetsChanged.notify();
        } else {
            changed(change);
        }
    };
    if (!sameIds) {
        SnippetList previous = std::exchange(m_snippets, SnippetList(std::move(rows)));
        indexIds();
        recountStatistics();
        if (fromFile) {
            writerTakes();
        }
        notify(StoreChange{.kind = StoreChange::Kind::Reset, .snippets = {}});
        release(std::make_shared<const SnippetList::Rows>(previous.takeRows()));
        return;
    }
    // Ids and positions are unchanged, so the index stays valid and only rows and totals are
    // touched.
    StoreChange change{.kind = StoreChange::Kind::Edit, .snippets = {}};
    change.snippets.reserve(differing.size());
    // The rows replaced go with the notice's copies, off the main thread.
    auto replaced = std::make_shared<SnippetList::Rows>();
    replaced->reserve(differing.size());
    for (const std::size_t i : differing) {
        const Snippet& before = *current[i];
        // When no member differs although the rows do not compare equal, the notice names all
        // members rather than none.
        const unsigned members = SnippetChange::difference(before, *rows[i]);
        change.snippets.push_back(
            SnippetChange{.kind = SnippetChange::Kind::Updated,
                          .id = before.id,
                          .index = i,
                          .members = members == 0 ? SnippetChange::kAllMembers : members,
                          .previous = before});
        addToStatistics(before, -1);
        // Takes a hold on the old row before replace() lets go of it, so it is not freed in the
        // middle of this loop.
        replaced->push_back(current[i]);
        m_snippets.replace(i, std::move(rows[i]));
        addToStatistics(m_snippets[i], 1);
    }
    // Done before the notice, so listeners already find the saved sequence caught up with the
    // list.
    if (fromFile) {
        writerTakes();
    }
    notify(change);
    release(std::move(replaced));
}

// Passes the rows to the writer so that freeing a long list need not happen here. Without a writer
// they are let go on return.
void SnippetStore::release(SnippetList::SharedRows rows)
{
    if (m_writer) {
        m_writer->release(std::move(rows));
    }
}

// Replaces the row with the same id and ignores an id that is not in the list. The position stays,
// so the index needs no update.
void SnippetStore::replaceSnippet(const Snippet& edited)
{
    const auto index = indexOf(edited.id);
    if (!index) {
        return;
    }
    const Snippet& current = m_snippets[*index];
    // Compared and copied before the replacement, because current refers to the row that is about
    // to go.
    SnippetChange change{.kind = SnippetChange::Kind::Updated,
                         .id = edited.id,
                         .index = *index,
                         .members = SnippetChange::difference(current, edited),
                         .previous = current};
    addToStatistics(current, -1);
    m_snippets.replace(*index, edited);
    addToStatistics(m_snippets[*index], 1);
    changed(StoreChange{.kind = StoreChange::Kind::Edit, .snippets = {std::move(change)}});
}

// The common end of edits made in memory; rows, index and totals must already be up to date when
// it is called. Before the list is loaded it still informs listeners but numbers and schedules
// nothing.
void SnippetStore::changed(const StoreChange& change)
{
    if (m_loaded) {
        ++m_changeSequence;
        // Uses raise only the change sequence. After an edit numbered 7 and a use numbered 8, the
        // last edit is still 7, which is how write() tells the two apart.
        if (!change.useCountOnly()) {
            m_lastEditSequence = m_changeSequence;
        }
    }
    if (m_writer) {
        // Comes before the listeners, since one of them may make a further change, which would
        // otherwise reach the writer ahead of this one.
        m_writer->apply(change, m_snippets);
    }
    m_changes.notify(change);
    m_snippetsChanged.notify();
    if (m_loaded) {
        scheduleSave();
    }
}

// The index works with positions and asks here for their hashes, so a row must still be in place
// with its indexed id whenever the table is changed.
std::uint64_t SnippetStore::idHashAt(std::int32_t position) const
{
    return UuidHash{}(m_snippets[static_cast<std::size_t>(position)].id);
}

// The hash finds candidates and the comparison of ids decides, so two ids with equal hashes are
// not confused.
std::optional<std::size_t> SnippetStore::indexOf(const Uuid& id) const
{
    const std::int32_t found = m_positions.find(UuidHash{}(id), [&](std::int32_t position) {
        return m_snippets[static_cast<std::size_t>(position)].id == id;
    });
    if (found == NumberTable::kNone) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found);
}

// Rebuilds the index and makes ids unique on the way. Row i is looked up among rows 0 to i - 1
// only, so of rows with ids A, B, A the first keeps A and the third gets a random id.
void SnippetStore::indexIds()
{
    const auto hashAt = [this](std::int32_t position) { return idHashAt(position); };
    m_positions.clear();
    m_positions.reserve(m_snippets.size(), hashAt);
    for (std::size_t i = 0; i < m_snippets.size(); ++i) {
        if (indexOf(m_snippets[i].id)) {
            Snippet renamed = m_snippets[i];
            do {
                renamed.id = Uuid::random();
            } while (indexOf(renamed.id));
            // The new id has to be in the row before the insert below, which hashes the row's id.
            m_snippets.replace(i, std::move(renamed));
        }
        m_positions.insert(static_cast<std::int32_t>(i), UuidHash{}(m_snippets[i].id), hashAt);
    }
}

// Adds a snippet's share to the totals, or takes it out with sign -1. A changed row must be taken
// out as it was and added as it is, or the totals drift. Abbreviation ".br", content "Best
// regards" and 5 uses give 5 expansions and 5 * (12 - 3) = 45 keystrokes.
void SnippetStore::addToStatistics(const Snippet& snippet, int sign)
{
    if (snippet.useCount == 0) {
        // The common case at start: no characters need counting.
        return;
    }
    // Content shorter than its abbreviation saves nothing, rather than lowering the total.
    const std::int64_t saved =
        std::max<std::int64_t>(0, characterCount(snippet.content) - characterCount(snippet.abbreviation));
    // Makes the products below be worked out in WideSum, as a use count times a length may not fit
    // in 64 bits.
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

// Clamped only when read. The running sum itself is left unclamped, so shares can still be
// subtracted exactly.
std::int64_t SnippetStore::totalExpansions() const
{
    return saturated(m_totalExpansions);
}

std::int64_t SnippetStore::keystrokesSaved() const
{
    return saturated(m_keystrokesSaved);
}

// Counts one expansion. An unknown id, or a count already at the maximum, changes nothing and
// sends no notice.
void SnippetStore::recordUse(const Uuid& id)
{
    const auto index = indexOf(id);
    if (!index) {
        return;
    }
    const Snippet& snippet = m_snippets[*index];
    if (snippet.useCount == kMax) {
        return;
    }
    SnippetChange change{.kind = SnippetChange::Kind::Updated,
                         .id = id,
                         .index = *index,
                         .members = SnippetChange::kUseCount,
                         .previous = snippet};
    addToStatistics(snippet, -1);
    Snippet used = snippet;
    countUses(used, 1);
    m_snippets.replace(*index, std::move(used));
    addToStatistics(m_snippets[*index], 1);
    // The caller's id may live in the row just replaced: the change's copy is held.
    const Uuid usedId = change.id;
    changed(StoreChange{.kind = StoreChange::Kind::Edit, .snippets = {std::move(change)}});
    // A read-only library's file never takes them: they stay held.
    if (m_fileUnreadable || m_readOnly) {
        // Follows changed(), so that the held sequence recorded is the number of this very use.
        holdUse(usedId, 1);
    }
}

// Undoes one recordUse in the total, in this device's own count and in the held uses. A count of 0
// is left alone, so it never turns negative here.
void SnippetStore::takeBackUse(const Uuid& id)
{
    const auto index = indexOf(id);
    if (!index || m_snippets[*index].useCount == 0) {
        return;
    }
    const Snippet& snippet = m_snippets[*index];
    SnippetChange change{.kind = SnippetChange::Kind::Updated,
                         .id = id,
                         .index = *index,
                         .members = SnippetChange::kUseCount,
                         .previous = snippet};
    addToStatistics(snippet, -1);
    Snippet unused = snippet;
    --unused.useCount;
    auto& counts = unused.useCounts;
    const auto mine = std::find_if(counts.begin(), counts.end(),
                                   [this](const auto& entry) { return entry.first == m_deviceId; });
    // The decrement is part of the condition and runs only if this device has an entry: 2 becomes
    // 1 and stays, 1 becomes 0 and the entry is erased.
    if (!m_deviceId.empty() && mine != counts.end() && --mine->second <= 0) {
        counts.erase(mine);
    }
    m_snippets.replace(*index, std::move(unused));
    addToStatistics(m_snippets[*index], 1);
    changed(StoreChange{.kind = StoreChange::Kind::Edit, .snippets = {std::move(change)}});
    // A use held for a file that cannot take it (read only, or being mended) leaves the ledger too.
    if (const auto held = m_heldUses.find(id); held != m_heldUses.end() && m_ledger) {
        if (--held->second <= 0) {
            m_heldUses.erase(held);
        }
        // Lowers the ledger together with the held count in memory; otherwise the use taken back
        // would return when the ledger is next read.
        if (const auto error = m_ledger->settle({{id, 1}})) {
            m_systemLog.write("A use taken back could not leave the held use counts: " + *error + ".");
        }
    }
}

// Adds uses to the total and, if a device id is set, to that device's entry. Both stop at the
// maximum instead of wrapping.
void SnippetStore::countUses(Snippet& snippet, std::int64_t uses) const
{
    // On overflow the builtin has already stored the wrapped value, so it must be overwritten.
    // Using kMax assumes that uses is positive.
    if (__builtin_add_overflow(snippet.useCount, uses, &snippet.useCount)) {
        snippet.useCount = kMax;
    }
    if (m_deviceId.empty()) {
        return;
    }
    auto& counts = snippet.useCounts;
    // The search relies on entries sorted by device, and inserting at the place found keeps them
    // so: "b" goes between "a" and "c".
    const auto at =
        std::lower_bound(counts.begin(), counts.end(), m_deviceId,
                         [](const auto& entry, const std::string& device) { return entry.first < device; });
    if (at == counts.end() || at->first != m_deviceId) {
        counts.emplace(at, m_deviceId, uses);
    } else if (__builtin_add_overflow(at->second, uses, &at->second)) {
        at->second = kMax;
    }
}

// Notes uses that the snippets file cannot take now, in the ledger and in memory. If the ledger
// fails, that is logged and the use is still held in memory. The sequence says which save must
// land before the held counts may be settled.
void SnippetStore::holdUse(const Uuid& id, std::int64_t uses)
{
    if (!m_ledger) {
        return;
    }
    if (const auto error = m_ledger->add(id, uses)) {
        m_systemLog.write(
            "A use count held while the snippets file cannot be read was not kept on disk: " + *error + ".");
    }
    m_heldUses[id] += uses;
    m_heldSequence = m_changeSequence;
}

// May be called before or after loading: counts found in the ledger are applied at once if the
// list is ready, or else when adoptLoaded gets to them.
void SnippetStore::setUseCountLedger(std::unique_ptr<UseCountLedger> ledger)
{
    m_ledger = std::move(ledger);
    m_inheritedUses = m_ledger ? m_ledger->counts() : UseCountLedger::Counts{};
    applyInheritedUses();
}

// Adds the counts found in the ledger to the snippets they belong to, each once. With 10 uses in
// the file and 3 in the ledger, the snippet shows 13 and the 3 move to the held uses. The ledger
// itself is settled only after a save containing them lands, so stopping before that loses
// nothing.
void SnippetStore::applyInheritedUses()
{
    if (!m_loaded || !m_listFromFile || m_fileUnreadable || m_inheritedUses.empty()) {
        return;
    }
    StoreChange change{.kind = StoreChange::Kind::Edit, .snippets = {}};
    for (auto held = m_inheritedUses.begin(); held != m_inheritedUses.end();) {
        const auto index = indexOf(held->first);
        if (!index) {
            // An id not in the list keeps its count, in case a later list contains it.
            ++held;
            continue;
        }
        const Snippet& snippet = m_snippets[*index];
        change.snippets.push_back(SnippetChange{.kind = SnippetChange::Kind::Updated,
                                                .id = snippet.id,
                                                .index = *index,
                                                .members = SnippetChange::kUseCount,
                                                .previous = snippet});
        addToStatistics(snippet, -1);
        Snippet used = snippet;
        countUses(used, held->second);
        m_snippets.replace(*index, std::move(used));
        addToStatistics(m_snippets[*index], 1);
        m_heldUses[held->first] += held->second;
        held = m_inheritedUses.erase(held);
    }
    if (change.snippets.empty()) {
        return;
    }
    changed(change);
    // Read after changed(), so only a save that includes these counts can settle them.
    m_heldSequence = m_changeSequence;
}

// The pointer leads into the list's row, so it should not be kept across a change to the list.
const Snippet* SnippetStore::find(const Uuid& id) const
{
    const auto index = indexOf(id);
    return index ? &m_snippets[*index] : nullptr;
}

// Expects an id not yet in the list and leaves the totals to the caller. The row goes in before
// its index entry, because the table may ask for the hash of that position.
void SnippetStore::appendRow(const Snippet& snippet)
{
    m_snippets.append(snippet);
    m_positions.insert(static_cast<std::int32_t>(m_snippets.size() - 1), UuidHash{}(snippet.id),
                       [this](std::int32_t position) { return idHashAt(position); });
    changed(StoreChange{.kind = StoreChange::Kind::Edit,
                        .snippets = {SnippetChange{.kind = SnippetChange::Kind::Added,
                                                   .id = snippet.id,
                                                   .index = m_snippets.size() - 1,
                                                   .members = SnippetChange::kAllMembers,
                                                   .previous = {}}}});
}

// Returns the snippet as stored, since a clashing id is replaced by a random one.
Snippet SnippetStore::append(Snippet snippet)
{
    while (indexOf(snippet.id)) {
        snippet.id = Uuid::random();
    }
    addToStatistics(snippet, 1);
    appendRow(snippet);
    return snippet;
}

// Picks the lowest free number. With ".new1", ".new3" and "x" the limit is 4, slots 1 and 3 are
// taken, and the result is ".new2".
Snippet SnippetStore::addNew()
{
    // Only numbers up to one past the list's length can be the first free one.
    const std::size_t limit = m_snippets.size() + 1;
    // Slot 0 collects abbreviations that are not of this form or lie past the limit. The rows
    // cannot fill all the slots from 1 to limit, one more than there are rows, so the search below
    // ends inside the vector.
    std::vector<bool> taken(limit + 1, false);
    for (const Snippet& snippet : m_snippets) {
        taken[newAbbreviationNumber(text::normalized(snippet.abbreviation), limit)] = true;
    }
    std::size_t n = 1;
    while (taken[n]) {
        ++n;
    }
    Snippet snippet{.abbreviation = kNewAbbreviationPrefix + std::to_string(n), .label = "", .content = ""};
    appendRow(snippet);
    return snippet;
}

void SnippetStore::remove(const Uuid& given)
{
    // A copy: the caller's may live in the element about to go.
    const Uuid id = given;
    StoreChange change{.kind = StoreChange::Kind::Edit, .snippets = {}};
    if (const auto index = indexOf(id)) {
        addToStatistics(m_snippets[*index], -1);
        change.snippets.push_back(SnippetChange{.kind = SnippetChange::Kind::Removed,
                                                .id = id,
                                                .index = *index,
                                                .members = SnippetChange::kAllMembers,
                                                .previous = m_snippets[*index]});
        const auto removed = static_cast<std::int32_t>(*index);
        // Must come before the row is erased, because the table hashes rows by their present
        // positions.
        m_positions.erase(removed, UuidHash{}(id),
                          [this](std::int32_t position) { return idHashAt(position); });
        m_snippets.erase(*index);
        // The rows behind the removed one have moved down by one, and the positions in the index
        // have to follow.
        m_positions.closeGap(removed);
    }
    changed(change);
}

// Lists enabled snippets whose abbreviation begins with this one's or the other way round: ".a"
// clashes with ".ab" in both directions, and equal ones clash too. The snippet itself is skipped
// by id, and empty abbreviations clash with nothing.
std::vector<std::string> SnippetStore::conflicts(const Snippet& snippet) const
{
    std::vector<std::string> abbreviations;
    if (snippet.abbreviation.empty()) {
        return abbreviations;
    }
    // A snippet that follows the typed case clashes in each of its spellings.
    std::vector<text::CaseMapping::Variant> spellings;
    std::vector<text::CaseMapping::Variant> otherSpellings;
    if (snippet.matchCase) {
        text::CaseMapping::ofProgram().variants(snippet.abbreviation, spellings);
    }
    spellings.push_back({text::CaseMapping::Form::asStored, snippet.abbreviation});
    for (const Snippet& other : m_snippets) {
        if (other.id == snippet.id || !other.enabled || other.abbreviation.empty()) {
            continue;
        }
        otherSpellings.clear();
        if (other.matchCase) {
            text::CaseMapping::ofProgram().variants(other.abbreviation, otherSpellings);
        }
        otherSpellings.push_back({text::CaseMapping::Form::asStored, other.abbreviation});
        const bool clashes = std::any_of(spellings.begin(), spellings.end(), [&](const auto& mine) {
            return std::any_of(otherSpellings.begin(), otherSpellings.end(), [&](const auto& theirs) {
                return text::hasPrefix(mine.text, theirs.text) || text::hasPrefix(theirs.text, mine.text);
            });
        });
        if (clashes) {
            abbreviations.push_back(other.abbreviation);
        }
    }
    return abbreviations;
}

// Imports by abbreviation. A match keeps its id, uses and settings and takes over only content and
// label; anything else is appended with a new id and no uses. Listeners get one Batch for the
// whole import.
void SnippetStore::merge(const std::vector<Snippet>& incoming)
{
    if (incoming.empty()) {
        return;
    }
    // The first snippet of each abbreviation, so a large import stays one pass.
    std::unordered_map<std::string, std::size_t> firstByAbbreviation;
    firstByAbbreviation.reserve(m_snippets.size() + incoming.size());
    for (std::size_t i = 0; i < m_snippets.size(); ++i) {
        // emplace keeps the entry already there, so among equal abbreviations the first row is the
        // one updated.
        firstByAbbreviation.emplace(text::normalized(m_snippets[i].abbreviation), i);
    }
    // Rows from this position on were added by this call. Later updates to them need no earlier
    // copy and no change to the totals, as their use count is 0.
    const std::size_t firstAdded = m_snippets.size();
    // Each existing snippet as it was before its first update, by position.
    std::unordered_map<std::size_t, Snippet> before;

    for (const Snippet& snippet : incoming) {
        // One lookup both finds a match and claims a new abbreviation. The size stored is the
        // position the appended row is about to get, so a repeat within the import updates that
        // row.
        const auto [found, isNew] =
            firstByAbbreviation.emplace(text::normalized(snippet.abbreviation), m_snippets.size());
        if (isNew) {
            Snippet added = snippet;
            added.id = Uuid::random();
            added.useCount = 0;
            added.useCounts.clear();
            // Computed before the snippet is moved into the list.
            const std::uint64_t hash = UuidHash{}(added.id);
            m_snippets.append(std::move(added));
            m_positions.insert(static_cast<std::int32_t>(m_snippets.size() - 1), hash,
                               [this](std::int32_t position) { return idHashAt(position); });
            continue;
        }
        Snippet target = m_snippets[found->second];
        if (found->second < firstAdded) {
            // try_emplace keeps the first copy, so if an abbreviation comes twice the notice still
            // shows the row as it was before the import.
            before.try_emplace(found->second, target);
            addToStatistics(target, -1);
        }
        target.content = snippet.content;
        target.label = snippet.label;
        if (found->second < firstAdded) {
            addToStatistics(target, 1);
        }
        m_snippets.replace(found->second, std::move(target));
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
    // The map has no order of its own. Sorted updates followed by the added rows, which have
    // higher positions, put the whole notice in ascending order.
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

// Turns an exception from the encoder into an error value, so callers need no handler of their
// own.
std::variant<std::string, StoreError> SnippetStore::exportData() const
{
    try {
        return SnippetCodec::encodeList(m_snippets);
    } catch (const std::exception& error) {
        return StoreError{std::string("the snippets could not be written as JSON: ") + error.what()};
    }
}

// Blocks until writing is done. Waiting first lets a write under way report, so a list it already
// covers is not written twice. A failure is not returned: it shows in the save state and starts
// the retries.
void SnippetStore::saveNow()
{
    waitForWrites();
    if (hasUnsavedChanges()) {
        write();
        waitForWrites();
    }
}

void SnippetStore::waitForWrites()
{
    if (m_writer) {
        m_writer->wait();
        collectResults();
    }
}

// The first hook runs at the start of a write and may change the list; the second runs when a
// successful write is collected.
void SnippetStore::setWriteHooks(BeforeWrite beforeWrite, Written written)
{
    m_beforeWrite = std::move(beforeWrite);
    m_written = std::move(written);
}

// Takes in results that are ready without waiting for those still under way.
void SnippetStore::collectLandedWrites()
{
    if (m_writer) {
        collectResults();
    }
}

bool SnippetStore::wroteVersion(const FileIdentity& identity) const
{
    return m_writer && m_writer->wrote(identity);
}

// Also kept in the store, because the writer may not exist yet; adoptLoaded passes it on then.
void SnippetStore::setBeforeReplace(BeforeReplace beforeReplace)
{
    m_beforeReplace = std::move(beforeReplace);
    if (m_writer) {
        m_writer->setBeforeReplace(m_beforeReplace);
    }
}

void SnippetStore::adoptFromFile(std::vector<Snippet> snippets)
{
    adoptFromFile(SnippetList(std::move(snippets)).takeRows());
}

// The flag comes first, as held counts are applied only to a list from the file. They are added
// after the rows, so they count as a new unsaved change on top of what was read.
void SnippetStore::adoptFromFile(SnippetList::Rows rows)
{
    m_listFromFile = true;
    putRows(std::move(rows), true);
    applyInheritedUses();
}

// Declares the present list to be what the file holds: it becomes the writer's base, the pending
// save is dropped and the saved sequence catches up. Without this the next save would be worked
// out against outdated rows.
void SnippetStore::writerTakes()
{
    if (m_writer) {
        m_writer->setMoveAsideFirst(false);
        SnippetList::SharedRows previous =
            std::exchange(m_savedRows, std::make_shared<const SnippetList::Rows>(m_snippets.rows()));
        m_writer->reset(m_savedRows);
        m_writer->release(std::move(previous));
    } else if (m_readOnly) {
        // Never written, the list is what the file holds: the base the next outside edit is read against.
        m_savedRows = std::make_shared<const SnippetList::Rows>(m_snippets.rows());
    }
    if (m_saveWork) {
        m_saveWork->cancel();
    }
    m_savedSequence = m_changeSequence;
}

void SnippetStore::fileBecameUndecodable()
{
    if (m_ledger && !m_readOnly && !m_fileUnreadable && hasUnsavedChanges()) {
        // Uses counted before the file broke and not saved yet are held as well (a read-only
        // library's are held already).
        std::unordered_map<Uuid, std::int64_t, UuidHash> saved;
        saved.reserve(m_savedRows->size());
        for (const SnippetList::Row& row : *m_savedRows) {
            saved.emplace(row->id, row->useCount);
        }
        for (const Snippet& snippet : m_snippets) {
            const auto found = saved.find(snippet.id);
            // Only the part the file lacks is held: 10 saved and 12 now hold 2. A snippet missing
            // from the saved rows is passed over.
            if (found != saved.end() && snippet.useCount > found->second) {
                holdUse(snippet.id, snippet.useCount - found->second);
            }
        }
    }
    // Set after the loop; the condition above tests it, so a second call while the file is still
    // broken does not hold the same uses again.
    m_fileUnreadable = true;
    if (m_writer) {
        m_writer->setMoveAsideFirst(true);
    }
}

void SnippetStore::fileReadableAgain()
{
    if (!m_fileUnreadable) {
        return;
    }
    m_fileUnreadable = false;
    m_listFromFile = true;
    if (m_writer) {
        m_writer->setMoveAsideFirst(false);
    }
    // Changes that write() held back while the file was unreadable have no timer left, so one is
    // started here.
    if (m_loaded && hasUnsavedChanges()) {
        scheduleSave();
    }
}

// Restarts the delay at each call, so a run of quick edits ends in one write. The weak pointer
// keeps a waiting save from prolonging the store's life.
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
    if (!m_writer) {
        return;
    }
    // An expansion is no change of the user's to the list: it never replaces a file being mended.
    if (m_fileUnreadable && m_lastEditSequence <= m_savedSequence) {
        // With 5 saved and uses numbered 6 to 8, the last edit is at most 5 and nothing is
        // written. An edit numbered 9 goes through, and the unreadable file is moved aside first.
        return;
    }
    std::optional<FileIdentity> known;
    if (m_beforeWrite) {
        // May take in an outside edit first, which changes the list: the sequence is read after.
        known = m_beforeWrite();
    }
    // The sequence comes back with the result and tells collectResults which changes have reached
    // the disk.
    m_writer->write(m_changeSequence, m_clock.now(), static_cast<bool>(m_beforeWrite), known);
    ++m_writesInFlight;
    watchWrites();
}

// Polls for results: the check repeats itself for as long as a write is in flight.
void SnippetStore::watchWrites()
{
    if (m_checkWork) {
        m_checkWork->cancel();
    }
    std::weak_ptr<SnippetStore> weakStore = weak_from_this();
    m_checkWork = m_mainQueue.runAfter(kWriteCheckSeconds, [weakStore] {
        if (auto store = weakStore.lock()) {
            store->collectResults();
            if (store->m_writesInFlight > 0) {
                store->watchWrites();
            }
        }
    });
}

// Applies the results the writer has finished, and needs a writer to exist. Each one lowers the
// count that write() raised.
void SnippetStore::collectResults()
{
    for (auto& result : m_writer->takeResults()) {
        --m_writesInFlight;
        // Handled apart from the error, since the old file may have been moved although the write
        // after it failed.
        if (result.movedAside) {
            m_movedAsidePath = std::move(result.movedAside);
            // The file is ours again: use counts may go into it.
            m_fileUnreadable = false;
            m_listFromFile = true;
            m_systemLog.write("The snippets file that could not be used was kept as " +
                              m_movedAsidePath->string() + ".");
            m_fileMovedAside.notify();
        }
        if (result.error) {
            // A retry that fails in the same way is neither logged nor announced again.
            const bool news = result.error != m_saveError;
            m_saveError = std::move(result.error);
            if (news) {
                m_systemLog.write(m_saveError->description());
                m_saveStateChanged.notify();
            }
            scheduleRetry();
        } else {
            // The maximum is taken because writerTakes may have moved the saved sequence past a
            // write that was still under way.
            m_savedSequence = std::max(m_savedSequence, result.sequence);
            // Held uses are settled only by a save that includes the last of them: with held
            // sequence 12, a write of 11 leaves them and one of 12 clears them all.
            if (!m_heldUses.empty() && result.sequence >= m_heldSequence) {
                if (const auto error = m_ledger->settle(std::exchange(m_heldUses, {}))) {
                    m_systemLog.write("The held use counts are saved, but " + *error + ".");
                }
            }
            SnippetList::SharedRows previous = std::exchange(m_savedRows, std::move(result.rows));
            if (m_written) {
                m_written(result.sequence, result.written, result.replaced);
            }
            // Listeners have let go of the previous rows by now: the last hold goes on the thread.
            m_writer->release(std::move(previous));
            // A success ends the back-off, so the next failure starts again from the shortest
            // delay.
            m_retrySeconds = kFirstRetrySeconds;
            if (m_retryWork) {
                m_retryWork->cancel();
                m_retryWork.reset();
            }
            if (m_saveError) {
                m_saveError.reset();
                m_systemLog.write("The snippets are saved again to " + m_filePath.string() + ".");
                m_saveStateChanged.notify();
            }
        }
    }
    if (m_writesInFlight == 0 && m_checkWork) {
        m_checkWork->cancel();
        m_checkWork.reset();
    }
}

// Tries a failed save again later, replacing a retry already waiting.
void SnippetStore::scheduleRetry()
{
    if (m_retryWork) {
        m_retryWork->cancel();
    }
    std::weak_ptr<SnippetStore> weakStore = weak_from_this();
    // Another save may have succeeded or started in the meantime, so the state is checked when the
    // timer fires, not when it is set.
    m_retryWork = m_mainQueue.runAfter(m_retrySeconds, [weakStore] {
        if (auto store = weakStore.lock();
            store && store->hasUnsavedChanges() && store->m_writesInFlight == 0) {
            store->write();
        }
    });
    // Doubled only after the timer is set, so this retry uses the old delay: the first, then twice
    // and four times that, up to the longest.
    m_retrySeconds = std::min(m_retrySeconds * 2, kLongestRetrySeconds);
}

} // namespace wf
