#pragma once

#include "engine/AbbreviationIndex.h"
#include "model/LibraryChoice.h"
#include "model/SnippetBackups.h"
#include "model/SnippetFileSync.h"
#include "model/SnippetStore.h"
#include "platform/PlatformServices.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace wf {

// One snippets file beside the user's own: a store of its own with the outside-edit watch and,
// when Wrenfold may write it, the daily copies. A read-only one keeps its use counts in a state
// file of ours. The index of its abbreviations is kept by SnippetLibraries, under its lock.
class SnippetLibrary {
public:
    // Beside the user's own: <data>/Wrenfold/library-backups/<name>-<hash of the path>.
    static constexpr const char* kBackupFolderName = "library-backups";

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

    AbbreviationIndex& index() { return m_index; }
    const AbbreviationIndex& index() const { return m_index; }
    // Brings the index in step with a change of the store's list.
    void follow(const StoreChange& change);

private:
    void reindex();

    LibraryChoice m_choice;
    std::string m_name;
    std::shared_ptr<SnippetStore> m_store;
    std::shared_ptr<SnippetBackups> m_backups;
    std::shared_ptr<SnippetFileSync> m_fileSync;
    AbbreviationIndex m_index;
};

} // namespace wf
