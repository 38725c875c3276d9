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

SnippetFileSync::Snapshot SnippetFileSync::snapshot() const
{
    return Snapshot{.ours = m_store.snippets().rows(), .base = m_base, .versions = m_versions};
}

bool SnippetFileSync::stillCurrent(const Snapshot& snapshot) const
{
    return snapshot.base == m_base && snapshot.versions == m_versions &&
           snapshot.ours == m_store.snippets().rows();
}

SnippetFileSync::Plan SnippetFileSync::plan(std::vector<Snippet>& outside, const Snapshot& snapshot)
{
    const SnippetList::Rows& base = *snapshot.base;
    bool localChanges = snapshot.ours != base;
    if (localChanges && snapshot.ours.size() == base.size()) {
        ById baseById;
        baseById.reserve(base.size());
        for (const SnippetList::Row& row : base) {
            baseById.emplace(row->id, row.get());
        }
        localChanges = false;
        for (std::size_t i = 0; !localChanges && i < snapshot.ours.size(); ++i) {
            const auto found = baseById.find(snapshot.ours[i]->id);
            localChanges = found == baseById.end() || !sameMembers(*found->second, *snapshot.ours[i]);
        }
    }
    // Written from an older version than the last we know (one of our saves landed between its
    // read and its write): what it lacks is ours to keep, so it is merged, not adopted.
    const SnippetList::Rows& origin = originOf(outside, snapshot);
    if (!localChanges && &origin == &base) {
        Plan adopting;
        adopting.adopt = true;
        return adopting;
    }
    Plan merging;
    merging.merged = SnippetMerge::merge(origin, snapshot.ours, outside);
    merging.outsideRows = std::make_shared<const SnippetList::Rows>(SnippetList(std::move(outside)).rows());
    return merging;
}

std::optional<FileIdentity> SnippetFileSync::aboutToWrite()
{
    // An edit being read is taken in first: the write must not replace it unread.
    if (readingOutsideEdit()) {
        readerDone(true);
    }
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
            const Snapshot now = snapshot();
            applyMerge(
                SnippetMerge::merge(originOf(*replaced->snippets, now), now.ours, *replaced->snippets));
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

const SnippetList::Rows& SnippetFileSync::originOf(const std::vector<Snippet>& outside,
                                                   const Snapshot& snapshot)
{
    std::unordered_map<Uuid, const Snippet*, UuidHash> outsideById;
    outsideById.reserve(outside.size());
    for (const Snippet& snippet : outside) {
        outsideById.emplace(snippet.id, &snippet);
    }
    // Only a version the outside one holds whole, every snippet unchanged, counts as its origin;
    // anything else (a pull, a resolved conflict) is merged against the last version we know.
    for (auto version = snapshot.versions.rbegin(); version != snapshot.versions.rend(); ++version) {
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
    return *snapshot.base;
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
    if (readingOutsideEdit()) {
        // One read at a time; the newest version is looked at once this one is in.
        m_checkAfterRead = true;
        return;
    }
    // Writes that landed set the base first: an edit made on top of one of them is merged
    // against it, not against an older version.
    m_store.collectLandedWrites();
    // A removed file comes back with the next save; the list in memory stays meanwhile.
    const auto identity = FileIdentity::of(m_store.filePath());
    if (!identity || !isNew(*identity)) {
        return;
    }
    if (!beforeSave && identity->size > kReadInPlaceBytes) {
        readOnReader(*identity);
        return;
    }
    if (auto outside = read(m_store.filePath(), *identity)) {
        takeIn(std::move(*outside), beforeSave);
    }
}

bool SnippetFileSync::isNew(const FileIdentity& identity) const
{
    return identity != m_knownFile && !takenIn(identity) && !m_store.wroteVersion(identity);
}

std::optional<SnippetFileSync::OutsideRead> SnippetFileSync::read(const std::filesystem::path& file,
                                                                  const FileIdentity& identity)
{
    const auto bytes = AtomicFile::read(file);
    if (!bytes || FileIdentity::of(file) != identity) {
        return std::nullopt;
    }
    OutsideRead outside{.identity = identity,
                        .decoded = SnippetCodec::decodeList(*bytes),
                        .conflictMarkers = false,
                        .snapshot = std::nullopt,
                        .plan = std::nullopt};
    outside.conflictMarkers =
        std::holds_alternative<DecodeError>(outside.decoded) && MergeConflictMarkers::present(*bytes);
    return outside;
}

void SnippetFileSync::readOnReader(const FileIdentity& identity)
{
    const std::weak_ptr<SnippetFileSync> weak = weak_from_this();
    m_reader = std::thread([this, weak, identity, file = m_store.filePath(), rows = snapshot()]() mutable {
        auto outside = read(file, identity);
        if (outside) {
            if (auto* list = std::get_if<std::vector<Snippet>>(&outside->decoded)) {
                outside->plan = plan(*list, rows);
            }
            outside->snapshot = std::move(rows);
        }
        m_readerResult = std::move(outside);
        m_mainQueue.post([weak] {
            if (auto self = weak.lock()) {
                self->readerDone();
            }
        });
    });
}

void SnippetFileSync::readerDone(bool beforeSave)
{
    if (!readingOutsideEdit()) {
        return;
    }
    m_reader.join();
    auto outside = std::exchange(m_readerResult, std::nullopt);
    m_store.collectLandedWrites();
    // Read once the file was quiet: what does not decode is told and kept aside, even before a save.
    if (outside && isNew(outside->identity)) {
        takeIn(std::move(*outside), false);
    }
    // Before a save the caller looks at the file again itself, on this thread.
    if (std::exchange(m_checkAfterRead, false) && !beforeSave) {
        check();
    }
}

SnippetFileSync::~SnippetFileSync()
{
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void SnippetFileSync::takeIn(OutsideRead read, bool beforeSave)
{
    auto& decoded = read.decoded;
    if (beforeSave && std::holds_alternative<DecodeError>(decoded)) {
        return;
    }
    m_knownFile = read.identity;
    if (const auto* error = std::get_if<DecodeError>(&decoded)) {
        m_undecodableOutside = true;
        m_store.fileBecameUndecodable();
        if (read.conflictMarkers) {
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
    rememberTakenIn(read.identity);
    m_store.fileReadableAgain();
    auto& outside = std::get<std::vector<Snippet>>(decoded);
    // Planned on the reader's thread against rows that may have changed since: planned again.
    Plan planned = read.plan && read.snapshot && stillCurrent(*read.snapshot) ? std::move(*read.plan)
                                                                              : plan(outside, snapshot());
    if (planned.adopt) {
        m_store.adoptFromFile(std::move(outside));
        m_base = m_store.savedRows();
        rememberVersion(m_base);
        return;
    }
    applyMerge(std::move(*planned.merged));
    m_base = std::move(planned.outsideRows);
    rememberVersion(m_base);
}

void SnippetFileSync::applyMerge(SnippetMerge::Result merged)
{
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
