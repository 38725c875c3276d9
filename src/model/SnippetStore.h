#pragma once

#include "model/FileIdentity.h"
#include "model/LoadedSnippets.h"
#include "model/NumberTable.h"
#include "model/ReplacedVersion.h"
#include "model/SaveError.h"
#include "model/Snippet.h"
#include "model/SnippetList.h"
#include "model/StoreChange.h"
#include "model/StoreChangeSignal.h"
#include "model/UseCountLedger.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace wf {

class SnippetFileWriter;

// A failure the user must see: its description says what went wrong and where.
struct StoreError {
    std::string description;
};

// Owns the one list of snippets, loads it (at creation, or as read on another thread) and
// writes it 0.4 s after each change, on a thread of its own.
class SnippetStore : public std::enable_shared_from_this<SnippetStore> {
public:
    static constexpr double kSaveDelaySeconds = 0.4;
    // A failed save is tried again after 1 s, then after twice as long each time, up to this.
    static constexpr double kFirstRetrySeconds = 1.0;
    static constexpr double kLongestRetrySeconds = 60.0;
    // How often the main thread looks for the outcome of a write in flight.
    static constexpr double kWriteCheckSeconds = 0.05;
    // A larger snippets file is not read: it counts as unreadable.
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{256} << 20U;

    // Loads <dataFolder>/Wrenfold/snippets.json, or the samples.
    static std::shared_ptr<SnippetStore> create(MainQueue& mainQueue, const Clock& clock,
                                                SystemLog& systemLog,
                                                std::optional<std::filesystem::path> dataFolder);
    // An empty store for that file that saves nothing until adoptLoaded() hands it the list.
    static std::shared_ptr<SnippetStore> createUnloaded(MainQueue& mainQueue, const Clock& clock,
                                                        SystemLog& systemLog,
                                                        std::optional<std::filesystem::path> dataFolder);
    // An empty store for another snippets file, a library beside the user's own, that saves
    // nothing until adoptLoaded() hands it the list: a missing or unreadable one holds no
    // snippets (never the samples). A read-only one is never written: its list lives in memory only.
    static std::shared_ptr<SnippetStore> createForFile(MainQueue& mainQueue, const Clock& clock,
                                                       SystemLog& systemLog, std::filesystem::path file,
                                                       bool readOnly);
    bool readOnly() const { return m_readOnly; }
    // Reads and decodes the file; touches nothing else, so any thread may call it.
    static LoadedSnippets readFile(const std::filesystem::path& file);
    // Takes over what readFile() gave (a Reset notice, then listLoaded()); once only.
    void adoptLoaded(LoadedSnippets loaded);
    bool isLoaded() const { return m_loaded; }
    // Raised once, when the list is in.
    ChangeSignal& listLoaded() { return m_listLoaded; }
    ~SnippetStore();
    SnippetStore(const SnippetStore&) = delete;
    SnippetStore& operator=(const SnippetStore&) = delete;

    const SnippetList& snippets() const { return m_snippets; }
    // Replaces the whole list (a Reset notice); later duplicate ids get fresh ones.
    void setSnippets(std::vector<Snippet> snippets);
    // Puts these rows in place of the list. Where the ids stand as they are, and only some rows
    // differ, one Edit notice names those (nothing is rebuilt; the rows shared cost nothing);
    // otherwise as setSnippets().
    void replaceRows(SnippetList::Rows rows);
    // Writes one edited element back over the element with its id (an Updated notice).
    void replaceSnippet(const Snippet& edited);

    const std::filesystem::path& filePath() const { return m_filePath; }

    // The sum of every use count, kept up to date on each change.
    std::int64_t totalExpansions() const;
    // The sum of use count x characters saved per use, kept up to date on each change.
    std::int64_t keystrokesSaved() const;

    // Counts one use of the snippet with the id (an Updated notice of the use count only).
    void recordUse(const Uuid& id);
    // Takes back one use of the snippet with the id, an expansion undone at once.
    void takeBackUse(const Uuid& id);
    // The snippet with the id, or null.
    const Snippet* find(const Uuid& id) const;
    // Appends a copy of the snippet, with a fresh id when its own is taken (an Added notice).
    Snippet append(Snippet snippet);
    // Appends an empty snippet with the first free ".new<n>" abbreviation (an Added notice).
    Snippet addNew();
    // Removes the snippet with the id; an unknown id gives an empty Edit notice.
    void remove(const Uuid& id);
    // The enabled abbreviations that begin the snippet's or that it begins.
    std::vector<std::string> conflicts(const Snippet& snippet) const;
    // Updates by abbreviation or appends with fresh ids: one Batch notice for the whole list.
    void merge(const std::vector<Snippet>& incoming);
    // The bytes of the snippets file.
    std::variant<std::string, StoreError> exportData() const;
    // Waits for the write in flight, then writes a change still unsaved and waits for that too;
    // the program calls it as it ends.
    void saveNow();
    // Waits until every write already started has landed and publishes what came of it.
    void waitForWrites();
    // Called on the main thread as each write is handed over (the watch for outside edits, which
    // names the version of the file it last read or wrote) and as each one lands, with the change
    // sequence number it covers and any version it replaced that was neither that one nor ours.
    using BeforeWrite = std::function<std::optional<FileIdentity>()>;
    using Written = std::function<void(std::uint64_t sequence, const std::optional<FileIdentity>& identity,
                                       const std::optional<ReplacedVersion>& replaced)>;
    void setWriteHooks(BeforeWrite beforeWrite, Written written);
    // Publishes what came of the writes that landed so far, without waiting for any.
    void collectLandedWrites();
    // Whether the file with this identity is one this store wrote lately; any thread.
    bool wroteVersion(const FileIdentity& identity) const;
    // Called on the writer's thread just before each write replaces the file (the day's copy),
    // with the file and the time the write was asked for.
    using BeforeReplace =
        std::function<void(const std::filesystem::path& file, std::chrono::system_clock::time_point now)>;
    void setBeforeReplace(BeforeReplace beforeReplace);
    // The rows the file holds as this program last read, adopted or wrote it; never null.
    const SnippetList::SharedRows& savedRows() const { return m_savedRows; }
    // The list the file holds after an outside edit (a Reset notice); nothing is saved.
    void adoptFromFile(std::vector<Snippet> snippets);
    // The same, with rows shared with the list where they are unchanged (as replaceRows()).
    void adoptFromFile(SnippetList::Rows rows);
    // Lets go of rows off the main thread (freeing a large list takes a while).
    void release(SnippetList::SharedRows rows);
    // The file was changed outside into something undecodable: it is kept aside before the next
    // save of a change the user made. Use counts alone never replace it: they wait in memory.
    void fileBecameUndecodable();
    // The file reads again (the user mended it): nothing is kept aside, what waited may be saved.
    void fileReadableAgain();
    // Uses counted while the file cannot take them are held in the ledger too, until a write
    // carries them; uses an earlier run held go into the list once the file reads.
    void setUseCountLedger(std::unique_ptr<UseCountLedger> ledger);
    const UseCountLedger* useCountLedger() const { return m_ledger.get(); }
    // Each use recorded from now on is counted for this device too (Snippet::useCounts).
    void setDeviceId(std::string deviceId) { m_deviceId = std::move(deviceId); }
    const std::string& deviceId() const { return m_deviceId; }

    // Raised after every change, for listeners that only need to know that something changed.
    ChangeSignal& snippetsChanged() { return m_snippetsChanged; }
    // Raised after every change with what changed, before snippetsChanged().
    StoreChangeSignal& changes() { return m_changes; }
    // Where an undecodable snippets file was moved before being replaced, once that happened.
    const std::optional<std::filesystem::path>& movedAsidePath() const { return m_movedAsidePath; }
    ChangeSignal& fileMovedAside() { return m_fileMovedAside; }
    // Why the last save failed; none once a save succeeds again.
    const std::optional<SaveError>& saveError() const { return m_saveError; }
    // Raised when saveError() changes.
    ChangeSignal& saveStateChanged() { return m_saveStateChanged; }
    // The list holds a change the file does not have yet.
    bool hasUnsavedChanges() const { return m_savedSequence < m_changeSequence; }

private:
    __extension__ typedef __int128 WideSum;

    SnippetStore(MainQueue& mainQueue, const Clock& clock, SystemLog& systemLog);
    void placeFile(std::optional<std::filesystem::path> dataFolder);
    // The list changed: statistics follow, observers are told and, once loaded, a save is scheduled.
    void changed(const StoreChange& change);
    void scheduleSave();
    void write();
    void watchWrites();
    void collectResults();
    void scheduleRetry();
    std::optional<std::size_t> indexOf(const Uuid& id) const;
    std::uint64_t idHashAt(std::int32_t position) const;
    // Takes every snippet's position; a later snippet with an id already seen gets a fresh one.
    void indexIds();
    // At the end, with its id findable, observers told.
    void appendRow(const Snippet& snippet);
    void addToStatistics(const Snippet& snippet, int sign);
    // replaceRows() but for the save it schedules.
    void putRows(SnippetList::Rows rows, bool fromFile);
    // The list as it stands is the file's: the writer starts from it and nothing waits to be saved.
    void writerTakes();
    // Uses the ledger held from an earlier run go to the snippets of the list that have their ids.
    void applyInheritedUses();
    void holdUse(const Uuid& id, std::int64_t uses);
    // Adds uses to the snippet's count and to this device's.
    void countUses(Snippet& snippet, std::int64_t uses) const;
    void recountStatistics();

    MainQueue& m_mainQueue;
    const Clock& m_clock;
    SystemLog& m_systemLog;
    SnippetList m_snippets;
    SnippetList::SharedRows m_savedRows = std::make_shared<const SnippetList::Rows>();
    // Every snippet's place in the list, found by its id.
    NumberTable m_positions;
    std::filesystem::path m_filePath;
    bool m_loaded = false;
    bool m_readOnly = false;
    // A library's file that is missing or unreadable holds no snippets, not the samples.
    bool m_samplesWhenUnread = true;
    // Numbers every change since loading; a write covers every change up to its number.
    std::uint64_t m_changeSequence = 0;
    std::uint64_t m_savedSequence = 0;
    // The last change that was more than a use count, and whether the file on disk is one the
    // user is mending (undecodable since an outside edit).
    std::uint64_t m_lastEditSequence = 0;
    bool m_fileUnreadable = false;
    std::size_t m_writesInFlight = 0;
    double m_retrySeconds = kFirstRetrySeconds;
    // Exact sums, so they can follow every change and still equal a recount; read saturated.
    WideSum m_totalExpansions = 0;
    WideSum m_keystrokesSaved = 0;
    std::unique_ptr<SnippetFileWriter> m_writer;
    std::shared_ptr<WorkItem> m_saveWork;
    std::shared_ptr<WorkItem> m_checkWork;
    std::shared_ptr<WorkItem> m_retryWork;
    std::optional<std::filesystem::path> m_movedAsidePath;
    std::optional<SaveError> m_saveError;
    ChangeSignal m_snippetsChanged;
    StoreChangeSignal m_changes;
    ChangeSignal m_fileMovedAside;
    ChangeSignal m_saveStateChanged;
    ChangeSignal m_listLoaded;
    BeforeWrite m_beforeWrite;
    Written m_written;
    BeforeReplace m_beforeReplace;
    std::unique_ptr<UseCountLedger> m_ledger;
    // Held by an earlier run, not in the list yet (their snippets unknown so far).
    UseCountLedger::Counts m_inheritedUses;
    // In the list and the ledger, not in the file yet, until a write covers this change.
    UseCountLedger::Counts m_heldUses;
    std::uint64_t m_heldSequence = 0;
    std::string m_deviceId;
    // The list is the file's (not the samples standing in for a file that did not decode at start).
    bool m_listFromFile = true;
};

} // namespace wf
