/*
 * Ties one snippets file to its store, its backups, its outside-edit watch and its abbreviation
 * index. The constructor wires the hooks and subscriptions first and starts the loader last; the
 * result comes back through takeLoaded(), which hands it to the store and keeps a notice if the
 * file could not be read. Later writes and changes lead to checkReadable(), which drops that
 * notice once the store's rows are others. The index is filled from outside: the owner calls
 * follow() with a store change, then indexSome() until indexWhole() is true.
 */
#include "app/SnippetLibrary.h"

#include "engine/IndexUpdate.h"
#include "model/UseCountLedger.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace wf {

namespace {

// A short stable tag of the path, so two libraries of one name keep their copies apart.
std::string pathTag(const std::string& path)
{
    // FNV-1a over the path's bytes; the multiplication is meant to wrap at 32 bits. The tag is
    // part of a folder name on disk, so other arithmetic would send a library's copies to a new
    // folder.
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
    // So /srv/team/snippets.json is called "team" and /srv/mail.json "mail", while /snippets.json
    // stays "snippets", as the root has no name to lend.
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
    // Editable too: uses wait there while the file is being mended, and those it held while the
    // library was read only go into the file once.
    if (platform.stateFolder) {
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
    // Both hooks hold the sync weakly, so the store does not keep it alive. The second also uses
    // this object directly, hence its look at m_alive before checkReadable().
    m_store->setWriteHooks(
        [weakSync = std::weak_ptr(m_fileSync)]() -> std::optional<FileIdentity> {
            if (const auto sync = weakSync.lock()) {
                return sync->aboutToWrite();
            }
            return std::nullopt;
        },
        [this, alive = std::weak_ptr(m_alive),
         weakSync = std::weak_ptr(m_fileSync)](std::uint64_t, const std::optional<FileIdentity>& identity,
                                               const std::optional<ReplacedVersion>& replaced) {
            if (const auto sync = weakSync.lock()) {
                sync->written(identity, replaced);
            }
            if (!alive.expired()) {
                checkReadable();
            }
        });
    m_changesSubscription = m_store->changes().subscribe([this](const StoreChange&) { checkReadable(); });
    // One spoilt by an outside edit is explained with the other outside-edit notices.
    m_movedAsideSubscription = m_store->fileMovedAside().subscribe([this] {
        const auto& kept = m_store->movedAsidePath();
        if (!kept || m_fileSync->explainedMoveAside()) {
            return;
        }
        m_keptAsideNotice =
            "The library \u201C" + m_name + "\u201D (" + m_choice.path +
            ") could not be read, and a change made in Wrenfold replaced it, so Wrenfold kept it "
            "as \u201C" +
            kept->filename().string() + "\u201D in " + kept->parent_path().string() +
            ". To use what is in it, mend it and import it from the editor window.";
        m_keptAside.notify();
    });
    // Started last, so the hooks and subscriptions above are in place before a result can arrive.
    m_loader = std::make_unique<SnippetLoader>(platform.mainQueue, m_choice.path,
                                               [this, alive = std::weak_ptr(m_alive)](LoadedSnippets loaded) {
                                                   if (!alive.expired()) {
                                                       takeLoaded(std::move(loaded));
                                                   }
                                               });
}

SnippetLibrary::~SnippetLibrary()
{
    // Dropped before the save below, whose write hook could otherwise call checkReadable() and
    // raise signals from a library on its way out; a load result still queued is ignored by the
    // same test.
    m_alive.reset();
    m_loader.reset();
    // Whatever waits for its delayed save is written before the library goes.
    m_store->saveNow();
}

void SnippetLibrary::takeLoaded(LoadedSnippets loaded)
{
    // Its thread has handed this over and is ending.
    m_loader.reset();
    std::optional<std::string> unreadable;
    if (!loaded.snippets) {
        unreadable = unreadableNotice(loaded);
    }
    m_store->adoptLoaded(std::move(loaded));
    if (unreadable) {
        // Set only after the store has adopted the outcome: a change signal raised during adoption
        // would otherwise run checkReadable() against rows not yet recorded and clear the notice
        // at once.
        m_unreadRows = m_store->savedRows();
        m_unreadable = std::move(unreadable);
    }
    m_stateChanged.notify();
}

void SnippetLibrary::checkReadable()
{
    // A change that leaves the rows as they were at the failed load keeps the notice; after the
    // reset, further calls do nothing.
    if (m_unreadable && m_store->savedRows() != m_unreadRows) {
        m_unreadable.reset();
        m_unreadRows.reset();
        m_stateChanged.notify();
    }
}

std::string SnippetLibrary::unreadableNotice(const LoadedSnippets& loaded) const
{
    const std::string where = "The library \u201C" + m_name + "\u201D (" + m_choice.path + ")";
    const std::string remove = " To stop using it, remove it in Preferences \u2192 Libraries.";
    if (!loaded.fileExisted) {
        return where +
               " is not there, so its snippets do not expand. If the file moved, add it from its new "
               "place in Preferences \u2192 Libraries; if its folder is on a drive or share that is not "
               "connected yet, connect it: the snippets come in as soon as the file is back." +
               remove;
    }
    std::string notice = where + " cannot be read: " + loaded.reason +
                         ". Its snippets do not expand until it can be. Mend the file in a text editor, or "
                         "give yourself permission to read it, and save it: Wrenfold takes it in at once.";
    if (!m_choice.readOnly) {
        notice += " If you add a snippet to it in Wrenfold first, the file is kept aside under another name.";
    }
    return notice + remove;
}

void SnippetLibrary::setBackupCount(std::size_t count)
{
    if (m_backups) {
        m_backups->setKeepCount(count);
    }
}

void SnippetLibrary::startIndexing()
{
    // Empties the index and indexes nothing yet: unless the list is empty, indexWhole() stays
    // false until indexSome() has gone through it.
    m_index.rebuild({});
    m_index.reserve(m_store->snippets().size());
}

bool SnippetLibrary::indexWhole() const
{
    // The index's size is also the progress mark: its entries stand for the first snippets of the
    // list, in order, one each.
    return m_index.size() == m_store->snippets().size();
}

void SnippetLibrary::indexSome(std::size_t count)
{
    const SnippetList& snippets = m_store->snippets();
    // With 10,000 snippets and a count of 4096, successive calls end at 4096, 8192 and 10,000;
    // std::min keeps the last from running past the list.
    const std::size_t end = std::min(snippets.size(), m_index.size() + count);
    while (m_index.size() < end) {
        m_index.add(snippets[m_index.size()]);
    }
}

void SnippetLibrary::follow(const StoreChange& change)
{
    if (change.useCountOnly()) {
        return;
    }
    // A reset skips apply() altogether; where apply() returns false the index is begun again as
    // well, and the caller's indexSome() calls refill it.
    if (change.kind == StoreChange::Kind::Reset ||
        !IndexUpdate::apply(m_index, change, m_store->snippets())) {
        startIndexing();
    }
}

} // namespace wf
