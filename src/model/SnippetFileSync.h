#pragma once

#include "model/FileIdentity.h"
#include "model/ReplacedVersion.h"
#include "model/SnippetCodec.h"
#include "model/SnippetMerge.h"
#include "model/SnippetStore.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"
#include "platform/FileWatcher.h"
#include "platform/MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace wf {

// Keeps the store in step with edits made to the snippets file by other programs: a new file
// is taken over, with a change still waiting to be saved applied on top of it; a file that
// cannot be decoded is not taken over. The program's own saves are recognised and ignored.
class SnippetFileSync : public std::enable_shared_from_this<SnippetFileSync> {
public:
    // Editors write in steps (truncate, then write; write, then rename): the file is read once
    // it has been quiet this long.
    static constexpr double kSettleDelaySeconds = 0.25;
    // A file up to this size reads and decodes on the main thread in well under 2 ms; a larger
    // one is read on a thread of its own and taken in when its list is there.
    static constexpr std::int64_t kReadInPlaceBytes = std::int64_t{64} << 10U;

    // Conflict copies a sync engine leaves beside the file are taken in and moved to
    // `backupFolder`; with none given they are left alone.
    static std::shared_ptr<SnippetFileSync> create(SnippetStore& store, FileWatcher& watcher,
                                                   MainQueue& mainQueue,
                                                   std::filesystem::path backupFolder = {});

    // What the user must be told about the last outside edit, if anything.
    const std::optional<std::string>& notice() const { return m_notice; }
    // Raised when a new notice is set.
    ChangeSignal& noticeChanged() { return m_noticeChanged; }

    // The store is about to hand over a write of its list: an outside edit standing there unread
    // is taken in first. Gives the version of the file last read or written, which the write
    // checks what it replaces against.
    std::optional<FileIdentity> aboutToWrite();
    // That write landed: the file holds the store's saved rows, as the version the writer made
    // (its identity read on the writer's thread, so an edit landing since is not taken for it).
    // A version it replaced unread is merged in first, with the version before it as the base.
    void written(const std::optional<FileIdentity>& identity, const std::optional<ReplacedVersion>& replaced);
    // The store kept aside a file that an outside edit had made undecodable, and the notice says so.
    bool explainedMoveAside() const { return m_explainedMoveAside; }
    // An outside edit is being read on the reader's thread.
    bool readingOutsideEdit() const { return m_reader.joinable(); }
    // Waits for the reader's thread to end.
    ~SnippetFileSync();
    SnippetFileSync(const SnippetFileSync&) = delete;
    SnippetFileSync& operator=(const SnippetFileSync&) = delete;

private:
    // The rows an outside list is measured against, as they stood at one moment.
    struct Snapshot {
        SnippetList::Rows ours;
        SnippetList::SharedRows base;
        std::vector<SnippetList::SharedRows> versions;
        // This machine's name in the use counts.
        std::string device;
    };
    // What taking in an outside list comes to: adopted whole, or merged from its origin.
    struct Plan {
        bool adopt = false;
        std::optional<SnippetMerge::Result> merged;
    };
    // One version of the file as read and decoded, on any thread; planned against `snapshot`
    // when read on the reader's thread.
    struct OutsideRead {
        FileIdentity identity;
        std::variant<std::vector<Snippet>, DecodeError> decoded;
        // The decoded list as rows, shared with ours where a snippet is the same (made on the reader's
        // thread).
        SnippetList::SharedRows rows;
        bool conflictMarkers = false;
        std::optional<Snapshot> snapshot;
        std::optional<Plan> plan;
    };
    // None when the file changed while being read: the watch brings it back once it is quiet.
    static std::optional<OutsideRead> read(const std::filesystem::path& file, const FileIdentity& identity);

    using ById = std::unordered_map<Uuid, const Snippet*, UuidHash>;
    Snapshot snapshot() const;
    // The snapshot is still how things stand: a plan made against it holds.
    bool stillCurrent(const Snapshot& snapshot) const;
    // Any thread.
    static Plan plan(const SnippetList::Rows& outside, const Snapshot& snapshot);
    // Any thread: the list as rows, each snippet the same as one of ours taking our row.
    static SnippetList::SharedRows sharedRows(std::vector<Snippet> outside, const SnippetList::Rows& ours);

    SnippetFileSync(SnippetStore& store, MainQueue& mainQueue, std::filesystem::path backupFolder);
    void start(FileWatcher& watcher);
    // The store's list is in: it is what the file holds.
    void takeLoadedList();
    void fileTouched();
    // `beforeSave`: a file that does not decode is left to the watch, as it may be half written.
    void check(bool beforeSave = false);
    // Whether the file with this identity is an outside version not taken in yet.
    bool isNew(const FileIdentity& identity) const;
    void readOnReader(const FileIdentity& identity);
    // The reader's version is there (or waited for before a save): taken in unless known by now.
    void readerDone(bool beforeSave = false);
    void takeIn(OutsideRead read, bool beforeSave);
    // Both sides changed the list: the three-way merge goes in, and the user is told of what
    // both changed.
    void applyMerge(SnippetMerge::Result merged);
    // The version among those known lately that the outside one was made from, by adding to it:
    // the one its program read before writing, even when one of our saves landed in between.
    static const SnippetList::Rows& originOf(const SnippetList::Rows& outside, const Snapshot& snapshot);
    void rememberVersion(SnippetList::SharedRows rows);
    // Versions taken in are never taken in twice (use counts would be counted twice).
    bool takenIn(const FileIdentity& identity) const;
    void rememberTakenIn(const FileIdentity& identity);

    // Merges each conflict copy beside the file into the list and puts it away; one that cannot
    // be read is left where it is and named, once per version of it.
    void absorbConflictCopies();
    // What the merge of one conflict copy brought, for the notice; empty when nothing.
    static std::string broughtBy(const SnippetMerge::Result& merged, const SnippetList::Rows& ours);

    void tell(std::string notice);
    void movedAside();

    SnippetStore& m_store;
    MainQueue& m_mainQueue;
    std::filesystem::path m_backupFolder;
    // Conflict copies that could not be read, as they were when the user was told.
    std::vector<std::pair<std::filesystem::path, std::optional<FileIdentity>>> m_unreadableCopies;
    std::shared_ptr<WorkItem> m_watch;
    std::shared_ptr<WorkItem> m_settle;
    // The file as last read or written.
    std::optional<FileIdentity> m_knownFile;
    // The list as the file holds it: rows shared with the store, so an unchanged snippet costs
    // a pointer and compares by it.
    SnippetList::SharedRows m_base;
    // The versions of the file read or written lately, newest last (m_base among them).
    std::vector<SnippetList::SharedRows> m_versions;
    // The outside versions read lately, newest last.
    std::vector<FileIdentity> m_takenIn;
    std::optional<std::string> m_notice;
    ChangeSignal m_noticeChanged;
    bool m_undecodableOutside = false;
    bool m_explainedMoveAside = false;
    // The file changed while the store's list was still being read.
    bool m_touchedWhileLoading = false;
    ChangeSignal::Subscription m_movedAsideSubscription;
    ChangeSignal::Subscription m_loadedSubscription;
    std::thread m_reader;
    // Set by the reader's thread before it ends; read once it is joined.
    std::optional<OutsideRead> m_readerResult;
    // The file was touched again while the reader was at work.
    bool m_checkAfterRead = false;
};

} // namespace wf
