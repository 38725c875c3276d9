#include "app/SnippetLibrary.h"

#include "model/UseCountLedger.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace wf {

namespace {

// A short stable tag of the path, so two libraries of one name keep their copies apart.
std::string pathTag(const std::string& path)
{
    std::uint32_t hash = 2166136261U;
    for (const char c : path) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", hash);
    return tag;
}

} // namespace

std::string SnippetLibrary::nameOf(const std::filesystem::path& file)
{
    std::string name = file.stem().string();
    if (name == "snippets" && file.has_parent_path() && !file.parent_path().filename().empty()) {
        name = file.parent_path().filename().string();
    }
    return name.empty() ? file.string() : name;
}

SnippetLibrary::SnippetLibrary(const PlatformServices& platform, LibraryChoice choice,
                               std::size_t backupCount)
    : m_choice(std::move(choice)), m_name(nameOf(m_choice.path))
{
    m_store = SnippetStore::createForFile(platform.mainQueue, platform.clock, platform.systemLog,
                                          m_choice.path, m_choice.readOnly);
    if (m_choice.readOnly && platform.stateFolder) {
        m_store->setUseCountLedger(std::make_unique<UseCountLedger>(*platform.stateFolder, m_choice.path));
    }
    if (!m_choice.readOnly && platform.dataFolder) {
        m_backups = std::make_shared<SnippetBackups>(
            platform.clock,
            *platform.dataFolder / "Wrenfold" / kBackupFolderName /
                (std::filesystem::path(m_choice.path).stem().string() + "-" + pathTag(m_choice.path)),
            backupCount);
        m_store->setBeforeReplace(
            [weakBackups = std::weak_ptr(m_backups)](const std::filesystem::path& file,
                                                     std::chrono::system_clock::time_point now) {
                if (const auto backups = weakBackups.lock()) {
                    backups->beforeSave(file, now);
                }
            });
    }
    // Conflict copies beside a read-only file are left where they are: its folder is not ours to tidy.
    m_fileSync = SnippetFileSync::create(*m_store, platform.fileWatcher, platform.mainQueue,
                                         m_backups ? m_backups->folder() : std::filesystem::path());
    m_store->setWriteHooks(
        [weakSync = std::weak_ptr(m_fileSync)]() -> std::optional<FileIdentity> {
            if (const auto sync = weakSync.lock()) {
                return sync->aboutToWrite();
            }
            return std::nullopt;
        },
        [weakSync = std::weak_ptr(m_fileSync)](std::uint64_t, const std::optional<FileIdentity>& identity,
                                               const std::optional<ReplacedVersion>& replaced) {
            if (const auto sync = weakSync.lock()) {
                sync->written(identity, replaced);
            }
        });
    reindex();
}

SnippetLibrary::~SnippetLibrary()
{
    // Whatever waits for its delayed save is written before the library goes.
    m_store->saveNow();
}

void SnippetLibrary::setBackupCount(std::size_t count)
{
    if (m_backups) {
        m_backups->setKeepCount(count);
    }
}

void SnippetLibrary::reindex()
{
    m_index.rebuild({});
    m_index.reserve(m_store->snippets().size());
    for (const Snippet& snippet : m_store->snippets()) {
        m_index.add(snippet);
    }
}

void SnippetLibrary::follow(const StoreChange& change)
{
    if (change.useCountOnly()) {
        return;
    }
    if (change.kind == StoreChange::Kind::Reset) {
        reindex();
        return;
    }
    const SnippetList& snippets = m_store->snippets();
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Removed) {
            m_index.remove(one.id);
        }
    }
    constexpr unsigned kMatchedMembers =
        SnippetChange::kAbbreviation | SnippetChange::kEnabled | SnippetChange::kMatchCase;
    for (const SnippetChange& one : change.snippets) {
        if (one.kind == SnippetChange::Kind::Updated && (one.members & kMatchedMembers) != 0) {
            m_index.update(snippets[one.index]);
        }
    }
    for (const SnippetChange& one : change.snippets) {
        if (one.kind != SnippetChange::Kind::Added) {
            continue;
        }
        // The index appends only; a snippet placed before its end means starting over.
        if (one.index != m_index.size()) {
            reindex();
            return;
        }
        m_index.add(snippets[one.index]);
    }
}

} // namespace wf
