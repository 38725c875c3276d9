#include "model/SnippetFileSync.h"

#include "model/AtomicFile.h"
#include "model/MergeConflictMarkers.h"
#include "model/SnippetCodec.h"
#include "model/SnippetMerge.h"

#include <algorithm>

namespace wf {

namespace {

enum Member : std::size_t { kAbbreviation, kLabel, kContent, kEnabled, kUseCount };
constexpr std::size_t kMemberCount = 5;
// Outside versions remembered as taken in; a save replaces one of the last few at most.
constexpr std::size_t kTakenInKept = 16;
// Versions a merge may take as its base; an outside program's read lies a save or two back at most.
constexpr std::size_t kVersionsKept = 4;

bool sameMember(const Snippet& a, const Snippet& b, std::size_t member)
{
    switch (member) {
    case kAbbreviation:
        return a.abbreviation == b.abbreviation;
    case kLabel:
        return a.label == b.label;
    case kContent:
        return a.content == b.content;
    case kEnabled:
        return a.enabled == b.enabled;
    default:
        return a.useCount == b.useCount;
    }
}

bool sameMembers(const Snippet& a, const Snippet& b)
{
    for (std::size_t member = 0; member < kMemberCount; ++member) {
        if (!sameMember(a, b, member)) {
            return false;
        }
    }
    return true;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

SnippetFileSync::SnippetFileSync(SnippetStore& store, MainQueue& mainQueue)
    : m_store(store), m_mainQueue(mainQueue)
{
}

std::shared_ptr<SnippetFileSync> SnippetFileSync::create(SnippetStore& store, FileWatcher& watcher,
                                                         MainQueue& mainQueue)
{
    std::shared_ptr<SnippetFileSync> sync(new SnippetFileSync(store, mainQueue));
    sync->start(watcher);
    return sync;
}

void SnippetFileSync::start(FileWatcher& watcher)
{
    if (m_store.filePath().empty()) {
        return;
    }
    const std::weak_ptr<SnippetFileSync> weak = weak_from_this();
    if (m_store.isLoaded()) {
        takeLoadedList();
    } else {
        m_loadedSubscription = m_store.listLoaded().subscribe([weak] {
            if (auto self = weak.lock()) {
                self->takeLoadedList();
            }
        });
    }
    m_movedAsideSubscription = m_store.fileMovedAside().subscribe([weak] {
        if (auto self = weak.lock()) {
            self->movedAside();
        }
    });
    m_watch = watcher.watch(m_store.filePath(), [weak] {
        if (auto self = weak.lock()) {
            self->fileTouched();
        }
    });
}

SnippetFileSync::ById SnippetFileSync::baseById() const
{
    ById byId;
    byId.reserve(m_base->size());
    for (const SnippetList::Row& row : *m_base) {
        byId.emplace(row->id, row.get());
    }
    return byId;
}

std::optional<FileIdentity> SnippetFileSync::aboutToWrite()
{
    // Also while a write of ours is in flight: check() knows our versions and leaves them.
    if (m_store.isLoaded() && FileIdentity::of(m_store.filePath()) != m_knownFile) {
        check(true);
    }
    return m_knownFile;
}

void SnippetFileSync::written(const std::optional<FileIdentity>& identity,
                              const std::optional<ReplacedVersion>& replaced)
{
    if (replaced && !takenIn(replaced->identity)) {
        rememberTakenIn(replaced->identity);
        if (replaced->snippets) {
            mergeWithLocal(originOf(*replaced->snippets), *replaced->snippets);
        } else if (replaced->keptAs) {
            tell("Another program wrote your snippets file while Wrenfold was saving it, and what it wrote "
                 "cannot be read, so Wrenfold kept it as \u201C" +
                 replaced->keptAs->filename().string() + "\u201D in " +
                 replaced->keptAs->parent_path().string() +
                 ". To use what is in it, mend it and import it from the editor window.");
        }
    }
    m_base = m_store.savedRows();
    rememberVersion(m_base);
    m_knownFile = identity;
}

const SnippetList::Rows& SnippetFileSync::originOf(const std::vector<Snippet>& outside) const
{
    std::unordered_map<Uuid, const Snippet*, UuidHash> outsideById;
    outsideById.reserve(outside.size());
    for (const Snippet& snippet : outside) {
        outsideById.emplace(snippet.id, &snippet);
    }
    // Only a version the outside one holds whole, every snippet unchanged, counts as its origin;
    // anything else (a pull, a resolved conflict) is merged against the last version we know.
    for (auto version = m_versions.rbegin(); version != m_versions.rend(); ++version) {
        // An empty list is held by anything: it tells nothing of where the outside one came from.
        if ((*version)->empty()) {
            continue;
        }
        const bool heldWhole =
            std::all_of((*version)->begin(), (*version)->end(), [&](const SnippetList::Row& row) {
                const auto found = outsideById.find(row->id);
                return found != outsideById.end() && sameMembers(*found->second, *row);
            });
        if (heldWhole) {
            return **version;
        }
    }
    return *m_base;
}

void SnippetFileSync::rememberVersion(SnippetList::SharedRows rows)
{
    if (m_versions.size() == kVersionsKept) {
        m_versions.erase(m_versions.begin());
    }
    m_versions.push_back(std::move(rows));
}

bool SnippetFileSync::takenIn(const FileIdentity& identity) const
{
    return std::find(m_takenIn.begin(), m_takenIn.end(), identity) != m_takenIn.end();
}

void SnippetFileSync::rememberTakenIn(const FileIdentity& identity)
{
    if (m_takenIn.size() == kTakenInKept) {
        m_takenIn.erase(m_takenIn.begin());
    }
    m_takenIn.push_back(identity);
}

void SnippetFileSync::takeLoadedList()
{
    m_base = m_store.savedRows();
    rememberVersion(m_base);
    m_knownFile = FileIdentity::of(m_store.filePath());
    if (m_touchedWhileLoading) {
        // The file may have changed after the read: it is read again, whatever it looks like.
        m_knownFile.reset();
        fileTouched();
    }
}

void SnippetFileSync::fileTouched()
{
    if (!m_store.isLoaded()) {
        // Nothing to compare with yet; the watch is set before the read, so no edit goes unseen.
        m_touchedWhileLoading = true;
        return;
    }
    if (m_settle) {
        m_settle->cancel();
    }
    const std::weak_ptr<SnippetFileSync> weak = weak_from_this();
    m_settle = m_mainQueue.runAfter(kSettleDelaySeconds, [weak] {
        if (auto self = weak.lock()) {
            self->check();
        }
    });
}

void SnippetFileSync::check(bool beforeSave)
{
    // Writes that landed set the base first: an edit made on top of one of them is merged
    // against it, not against an older version.
    m_store.collectLandedWrites();
    // A removed file comes back with the next save; the list in memory stays meanwhile.
    const auto identity = FileIdentity::of(m_store.filePath());
    if (!identity || identity == m_knownFile || takenIn(*identity) || m_store.wroteVersion(*identity)) {
        return;
    }
    const auto bytes = AtomicFile::read(m_store.filePath());
    if (!bytes || FileIdentity::of(m_store.filePath()) != identity) {
        // Changed while being read: the watch brings it back once it is quiet.
        return;
    }
    auto decoded = SnippetCodec::decodeList(*bytes);
    if (beforeSave && std::holds_alternative<DecodeError>(decoded)) {
        return;
    }
    m_knownFile = identity;
    if (const auto* error = std::get_if<DecodeError>(&decoded)) {
        m_undecodableOutside = true;
        m_store.fileBecameUndecodable();
        if (MergeConflictMarkers::present(*bytes)) {
            const std::filesystem::path& file = m_store.filePath();
            tell(
                "Your snippets file holds a merge that stopped on a conflict (the lines <<<<<<<, ======= and "
                ">>>>>>> of git), so it cannot be read. Wrenfold kept the snippets it had and left the file "
                "as it is. Run \u201Cgit diff " +
                file.filename().string() + "\u201D in " + file.parent_path().string() +
                " to see both sides, mend the file and save it; if you change a snippet in Wrenfold first, "
                "the file is kept aside under another name.");
            return;
        }
        tell("Your snippets file was changed outside Wrenfold and cannot be read: " + error->description +
             ". Wrenfold kept the snippets it had and left the file as it is. Mend the file and save it "
             "again; if you change a snippet in Wrenfold first, the file is kept aside under another name.");
        return;
    }
    m_undecodableOutside = false;
    rememberTakenIn(*identity);
    m_store.fileReadableAgain();
    auto outside = std::get<std::vector<Snippet>>(std::move(decoded));
    const SnippetList::Rows& localRows = m_store.snippets().rows();
    bool localChanges = localRows != *m_base;
    if (localChanges && localRows.size() == m_base->size()) {
        const ById base = baseById();
        localChanges = false;
        for (std::size_t i = 0; !localChanges && i < localRows.size(); ++i) {
            const auto found = base.find(localRows[i]->id);
            localChanges = found == base.end() || !sameMembers(*found->second, *localRows[i]);
        }
    }
    // Written from an older version than the last we know (one of our saves landed between its
    // read and its write): what it lacks is ours to keep, so it is merged, not adopted.
    const SnippetList::Rows& origin = originOf(outside);
    if (!localChanges && &origin == m_base.get()) {
        m_store.adoptFromFile(std::move(outside));
        m_base = m_store.savedRows();
        rememberVersion(m_base);
        return;
    }
    mergeWithLocal(origin, outside);
    m_base = std::make_shared<const SnippetList::Rows>(SnippetList(std::move(outside)).rows());
    rememberVersion(m_base);
}

void SnippetFileSync::mergeWithLocal(const SnippetList::Rows& base, const std::vector<Snippet>& outside)
{
    SnippetMerge::Result merged = SnippetMerge::merge(base, m_store.snippets().rows(), outside);
    m_store.setSnippets(std::move(merged.snippets));
    std::string notice;
    if (!merged.conflicts.empty()) {
        notice += " Both changed " + joined(merged.conflicts) +
                  "; Wrenfold uses the changes made here and kept the other version beside each, disabled, "
                  "labelled \u201C" +
                  std::string(SnippetMerge::kOtherVersionSuffix.substr(1)) + "\u201D.";
    }
    if (!merged.keptAfterDeletion.empty()) {
        notice.append(" ").append(joined(merged.keptAfterDeletion));
        notice.append(merged.keptAfterDeletion.size() == 1 ? " was" : " were");
        notice.append(" deleted on one side and changed on the other, so Wrenfold kept the changed one.");
    }
    if (!notice.empty()) {
        tell(
            "Your snippets file was changed outside Wrenfold while changes made here were not saved yet, and "
            "Wrenfold took in every change from both." +
            notice);
    }
}

void SnippetFileSync::movedAside()
{
    const auto& kept = m_store.movedAsidePath();
    if (!m_undecodableOutside || !kept) {
        return;
    }
    m_undecodableOutside = false;
    m_explainedMoveAside = true;
    tell("You changed a snippet while your snippets file could not be read, so Wrenfold kept that file as "
         "\u201C" +
         kept->filename().string() + "\u201D in " + kept->parent_path().string() +
         " and saved its own snippets in its place. To use what you wrote in the kept file, mend it and "
         "import it from the editor window.");
}

void SnippetFileSync::tell(std::string notice)
{
    m_notice = std::move(notice);
    m_noticeChanged.notify();
}

} // namespace wf
