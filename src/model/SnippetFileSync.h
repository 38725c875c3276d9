#pragma once

#include "model/FileIdentity.h"
#include "model/ReplacedVersion.h"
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
#include <unordered_map>
#include <utility>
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

    static std::shared_ptr<SnippetFileSync> create(SnippetStore& store, FileWatcher& watcher,
                                                   MainQueue& mainQueue);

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

private:
    using ById = std::unordered_map<Uuid, const Snippet*, UuidHash>;
    // The file's list by id, made only when an outside edit is taken in.
    ById baseById() const;

    SnippetFileSync(SnippetStore& store, MainQueue& mainQueue);
    void start(FileWatcher& watcher);
    // The store's list is in: it is what the file holds.
    void takeLoadedList();
    void fileTouched();
    // `beforeSave`: a file that does not decode is left to the watch, as it may be half written.
    void check(bool beforeSave = false);
    // Both sides changed the list since `base`: a three-way merge, and the user told of what both
    // changed.
    void mergeWithLocal(const SnippetList::Rows& base, const std::vector<Snippet>& outside);
    // The version among those known lately that the outside one was made from, by adding to it:
    // the one its program read before writing, even when one of our saves landed in between.
    const SnippetList::Rows& originOf(const std::vector<Snippet>& outside) const;
    void rememberVersion(SnippetList::SharedRows rows);
    // Versions taken in are never taken in twice (use counts would be counted twice).
    bool takenIn(const FileIdentity& identity) const;
    void rememberTakenIn(const FileIdentity& identity);

    void tell(std::string notice);
    void movedAside();

    SnippetStore& m_store;
    MainQueue& m_mainQueue;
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
};

} // namespace wf
