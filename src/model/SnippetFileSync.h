#pragma once

#include "model/SnippetStore.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"
#include "platform/FileWatcher.h"
#include "platform/MainQueue.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

    static std::shared_ptr<SnippetFileSync> create(SnippetStore& store, FileWatcher& watcher, MainQueue& mainQueue);

    // What the user must be told about the last outside edit, if anything.
    const std::optional<std::string>& notice() const { return m_notice; }
    // Raised when a new notice is set.
    ChangeSignal& noticeChanged() { return m_noticeChanged; }

    // The store wrote these bytes: the file holds the store's list now.
    void written(std::string_view bytes);
    // The store kept aside a file that an outside edit had made undecodable, and the notice says so.
    bool explainedMoveAside() const { return m_explainedMoveAside; }

private:
    // Per member, so a change on one side and another member's change on the other both stay.
    using MemberHashes = std::array<std::size_t, 5>;

    SnippetFileSync(SnippetStore& store, MainQueue& mainQueue);
    void start(FileWatcher& watcher);
    void fileTouched();
    void check();
    void rememberBase(const std::vector<Snippet>& snippets, std::string_view bytes);
    // The outside list with the local changes applied; names the snippets both sides changed.
    std::vector<Snippet> withLocalChanges(const std::vector<Snippet>& outside, std::vector<std::string>& both) const;
    void tell(std::string notice);
    void movedAside();

    static MemberHashes hashesOf(const Snippet& snippet);

    SnippetStore& m_store;
    MainQueue& m_mainQueue;
    std::shared_ptr<WorkItem> m_watch;
    std::shared_ptr<WorkItem> m_settle;
    // The file's bytes as last read or written, by hash.
    std::optional<std::size_t> m_knownBytes;
    // The list as the file held it then, by id.
    std::unordered_map<Uuid, MemberHashes, UuidHash> m_base;
    std::optional<std::string> m_notice;
    ChangeSignal m_noticeChanged;
    bool m_undecodableOutside = false;
    bool m_explainedMoveAside = false;
    ChangeSignal::Subscription m_movedAsideSubscription;
};

} // namespace wf
