#pragma once

#include "engine/AbbreviationIndex.h"
#include "model/LibraryChoice.h"
#include "model/SnippetBackups.h"
#include "model/SnippetFileSync.h"
#include "model/SnippetLoader.h"
#include "model/SnippetStore.h"
#include "platform/ChangeSignal.h"
#include "platform/PlatformServices.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace wf {

// One snippets file beside the user's own: a store of its own with the outside-edit watch and,
// when Wrenfold may write it, the daily copies and the sync engine's conflict copies taken in. A
// read-only one keeps its use counts in a state file of ours, and so does an editable one while its
// file cannot take them. Its file is read on a thread of its own; its index of abbreviations
// follows the store through follow() and indexSome(), which SnippetLibraries calls under its lock.
class SnippetLibrary {
public:
    // Beside the user's own: <data>/Wrenfold/library-backups/<name>-<hash of the path>.
    static constexpr const char* kBackupFolderName = "library-backups";

    // The store stays empty until the read is in (store().listLoaded()).
    SnippetLibrary(const PlatformServices& platform, LibraryChoice choice, std::size_t backupCount);
    ~SnippetLibrary();
    SnippetLibrary(const SnippetLibrary&) = delete;
    SnippetLibrary& operator=(const SnippetLibrary&) = delete;

    const LibraryChoice& choice() const { return m_choice; }
    bool readOnly() const { return m_choice.readOnly; }
    // What the user calls it: the file's name, or its folder's when the file is a snippets.json.
    const std::string& name() const { return m_name; }
    static std::string nameOf(const std::filesystem::path& file);

    SnippetStore& store() { return *m_store; }
    const SnippetStore& store() const { return *m_store; }
    SnippetFileSync& fileSync() { return *m_fileSync; }
    // None for a read-only library, whose file Wrenfold never writes.
    SnippetBackups* backups() { return m_backups.get(); }
    void setBackupCount(std::size_t count);

    // Why its file could not be read when it was opened, in words that say what to do; none once
    // the file reads (or was written) since.
    const std::optional<std::string>& unreadable() const { return m_unreadable; }
    // Raised when the read is in and when unreadable() changes.
    ChangeSignal& stateChanged() { return m_stateChanged; }
    // Where the file that could not be read went when a change made here replaced it, and what
    // to do with it; raised by keptAside().
    const std::optional<std::string>& keptAsideNotice() const { return m_keptAsideNotice; }
    ChangeSignal& keptAside() { return m_keptAside; }

    AbbreviationIndex& index() { return m_index; }
    const AbbreviationIndex& index() const { return m_index; }
    // Brings the index in step with a change of the store's list; a whole new list is indexed
    // afterwards, a step at a time through indexSome(), so a long one never stalls the main thread.
    void follow(const StoreChange& change);
    bool indexWhole() const;
    // Indexes up to `count` more snippets of the list.
    void indexSome(std::size_t count);

private:
    void startIndexing();
    void takeLoaded(LoadedSnippets loaded);
    // The file was read or written since it could not be read: the problem is over.
    void checkReadable();
    std::string unreadableNotice(const LoadedSnippets& loaded) const;

    LibraryChoice m_choice;
    std::string m_name;
    std::shared_ptr<SnippetStore> m_store;
    std::shared_ptr<SnippetBackups> m_backups;
    std::shared_ptr<SnippetFileSync> m_fileSync;
    AbbreviationIndex m_index;
    std::optional<std::string> m_unreadable;
    // The rows the store held for the file that did not read; others mean it reads now.
    SnippetList::SharedRows m_unreadRows;
    ChangeSignal m_stateChanged;
    std::optional<std::string> m_keptAsideNotice;
    ChangeSignal m_keptAside;
    ChangeSignal::Subscription m_changesSubscription;
    ChangeSignal::Subscription m_movedAsideSubscription;
    // The loader's outcome waits in the main queue and may outlive the library: it asks this first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<SnippetLoader> m_loader;
};

} // namespace wf
