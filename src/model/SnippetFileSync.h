#pragma once

#include "model/FileIdentity.h"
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

    // The store hands over a write of its list as it is now, numbered by its change sequence.
    void aboutToWrite(std::uint64_t sequence);
    // That write landed: the file holds the store's saved rows, as the version the writer made
    // (its identity read on the writer's thread, so an edit landing since is not taken for it).
    void written(std::uint64_t sequence, const std::optional<FileIdentity>& identity);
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
    void check();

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
    // The last write handed over and the last that landed, by change sequence number.
    std::uint64_t m_handedOver = 0;
    std::uint64_t m_landed = 0;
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
