/*
 * Keeps the snippet list in memory and its file on disk in step while other programs write the
 * same file. A touch of the file leads, after a short delay, to a check that reads a version not
 * seen before, then either adopts it or merges it with edits made here. The merge needs a common
 * ancestor, so the base and a bounded row of earlier versions are kept and searched for the one
 * the outside list grew from. The store calls in around its writes: before one, to take in what is
 * on disk, and after one, to merge a version the write replaced and to move the base on. Large
 * files are decoded and planned on a reader thread, and the result is applied only after that
 * thread is joined. Conflict copies beside the file go through the same merge.
 */
#include "model/SnippetFileSync.h"

#include "model/AtomicFile.h"
#include "model/BoundedFile.h"
#include "model/ConflictCopies.h"
#include "model/MergeConflictMarkers.h"
#include "model/SnippetCodec.h"
#include "model/SnippetMerge.h"

#include <algorithm>

namespace wf {

namespace {

// kUseCount has no case of its own in sameMember and lands in its default branch, so a new
// enumerator without a case would silently be compared as use counts.
enum Member : std::size_t { kAbbreviation, kLabel, kContent, kEnabled, kUseCount, kHtml, kMatchCase };
// The bound of the loops in sameEdits and sameMembers. It has to grow with Member, or the last
// member would go uncompared.
constexpr std::size_t kMemberCount = 7;
// Outside versions remembered as taken in; a save replaces one of the last few at most.
constexpr std::size_t kTakenInKept = 16;
// Versions a merge may take as its base: an outside program's read lies a save or two back, the
// version another machine grew its own from as many as the edits made while a sync engine was
// on its way. A long list keeps fewer: at most this many rows in all, but never fewer than four.
constexpr std::size_t kVersionsKept = 32;
// 409,600 rows. With lists of 20,000 rows, 20 versions (400,000 rows) fit and a 21st pushes out
// the oldest.
constexpr std::size_t kVersionRowsKept = std::size_t{400} << 10U;
// Wins over the row limit: lists of 200,000 rows still keep four versions, 800,000 rows in all.
constexpr std::size_t kFewestVersionsKept = 4;

// The id is not among the members compared, so callers pair the two snippets by id first.
bool sameMember(const Snippet& a, const Snippet& b, std::size_t member)
{
    // Use counts are equal only when both the total and the counts per device agree.
    switch (member) {
    case kAbbreviation:
        return a.abbreviation == b.abbreviation;
    case kLabel:
        return a.label == b.label;
    case kContent:
        return a.content == b.content;
    case kEnabled:
        return a.enabled == b.enabled;
    case kHtml:
        return a.html == b.html;
    case kMatchCase:
        return a.matchCase == b.matchCase;
    default:
        return a.useCount == b.useCount && a.useCounts == b.useCounts;
    }
}

// The binary search relies on useCounts being sorted by device. A device without an entry counts
// as 0 uses.
std::int64_t usesOn(const Snippet& snippet, const std::string& device)
{
    // lower_bound gives the first entry not below the device, which may be a different one, hence
    // the check for equality that follows.
    const auto found =
        std::lower_bound(snippet.useCounts.begin(), snippet.useCounts.end(), device,
                         [](const auto& entry, const std::string& name) { return entry.first < name; });
    return found != snippet.useCounts.end() && found->first == device ? found->second : 0;
}

// Every member but the use counts.
bool sameEdits(const Snippet& a, const Snippet& b)
{
    for (std::size_t member = 0; member < kMemberCount; ++member) {
        if (member != kUseCount && !sameMember(a, b, member)) {
            return false;
        }
    }
    return true;
}

// Includes the use counts, unlike sameEdits: one more use is enough to make two versions of a
// snippet differ.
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

SnippetFileSync::SnippetFileSync(SnippetStore& store, MainQueue& mainQueue,
                                 std::filesystem::path backupFolder)
    : m_store(store), m_mainQueue(mainQueue), m_backupFolder(std::move(backupFolder))
{
}

// Starting is a separate step because weak_from_this gives an empty pointer until a shared_ptr
// owns the object, which is not yet so in the constructor.
std::shared_ptr<SnippetFileSync> SnippetFileSync::create(SnippetStore& store, FileWatcher& watcher,
                                                         MainQueue& mainQueue,
                                                         std::filesystem::path backupFolder)
{
    std::shared_ptr<SnippetFileSync> sync(new SnippetFileSync(store, mainQueue, std::move(backupFolder)));
    sync->start(watcher);
    return sync;
}

void SnippetFileSync::start(FileWatcher& watcher)
{
    // Without a file there is nothing to follow, so no subscription or watch is set up.
    if (m_store.filePath().empty()) {
        return;
    }
    // The callbacks hold a weak pointer, so they neither keep this object alive nor act on it once
    // it is gone.
    const std::weak_ptr<SnippetFileSync> weak = weak_from_this();
    // The list may have been loaded before this object existed; then the base is taken at once
    // instead of on the load notice.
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

// Gathers what plan and originOf work from, so that both can run on the reader thread without
// asking the store.
SnippetFileSync::Snapshot SnippetFileSync::snapshot() const
{
    return Snapshot{.ours = m_store.snippets().rows(),
                    .base = m_base,
                    .versions = m_versions,
                    .device = m_store.deviceId()};
}

// Compares shared pointers, not snippet contents, so it is cheap even for long lists. A row
// replaced by an equal copy counts as a change, which costs no more than planning again.
bool SnippetFileSync::stillCurrent(const Snapshot& snapshot) const
{
    return snapshot.base == m_base && snapshot.versions == m_versions &&
           snapshot.ours == m_store.snippets().rows();
}

// Puts our own row object in place of each outside snippet that equals it in id and members.
// Unchanged snippets then share memory with our list, and comparing pointers is enough to see that
// they are the same.
SnippetList::SharedRows SnippetFileSync::sharedRows(std::vector<Snippet> outside,
                                                    const SnippetList::Rows& ours)
{
    std::unordered_map<Uuid, const SnippetList::Row*, UuidHash> oursById;
    oursById.reserve(ours.size());
    for (const SnippetList::Row& row : ours) {
        oursById.emplace(row->id, &row);
    }
    SnippetList::Rows rows;
    rows.reserve(outside.size());
    for (Snippet& snippet : outside) {
        const auto found = oursById.find(snippet.id);
        // Use counts are part of the comparison, so a snippet that was merely used elsewhere gets
        // a row of its own.
        if (found != oursById.end() && sameMembers(**found->second, snippet)) {
            rows.push_back(*found->second);
        } else {
            rows.push_back(std::make_shared<const Snippet>(std::move(snippet)));
        }
    }
    return std::make_shared<const SnippetList::Rows>(std::move(rows));
}

// Decides without changing any state: adopt the outside list as it is when nothing here would be
// lost, else carry a finished merge for takeIn to apply.
SnippetFileSync::Plan SnippetFileSync::plan(const SnippetList::Rows& outside, const Snapshot& snapshot)
{
    const SnippetList::Rows& base = *snapshot.base;
    // A quick comparison of row pointers. When it finds a difference in lists of equal length, the
    // contents are compared below, since equal snippets may sit in different row objects.
    bool localChanges = snapshot.ours != base;
    if (localChanges && snapshot.ours.size() == base.size()) {
        ById baseById;
        baseById.reserve(base.size());
        for (const SnippetList::Row& row : base) {
            baseById.emplace(row->id, row.get());
        }
        localChanges = false;
        // Rows are matched by id, not by position: a base of A, B and a list of B, A with equal
        // members count as unchanged.
        for (std::size_t i = 0; !localChanges && i < snapshot.ours.size(); ++i) {
            const auto found = baseById.find(snapshot.ours[i]->id);
            localChanges = found == baseById.end() || !sameMembers(*found->second, *snapshot.ours[i]);
        }
    }
    // Written from an older version than the last we know (one of our saves landed between its
    // read and its write): what it lacks is ours to keep, so it is merged, not adopted.
    const SnippetList::Rows& origin = originOf(outside, snapshot);
    // Comparing addresses works because each place that sets m_base passes the same shared list to
    // rememberVersion, so originOf can return that very object. A new place that sets m_base must
    // do so too, or lists that could be adopted would be merged.
    if (!localChanges && &origin == &base) {
        Plan adopting;
        adopting.adopt = true;
        return adopting;
    }
    Plan merging;
    merging.merged = SnippetMerge::merge(origin, snapshot.ours, outside);
    return merging;
}

// Brings in what is on disk before the store writes, and returns the version of the file known
// here afterwards.
std::optional<FileIdentity> SnippetFileSync::aboutToWrite()
{
    // An edit being read is taken in first: the write must not replace it unread.
    if (readingOutsideEdit()) {
        // Waits for the reader thread to finish, so the calling thread can block here for as long
        // as a large file takes to decode.
        readerDone(true);
    }
    // Also while a write of ours is in flight: check() knows our versions and leaves them.
    if (m_store.isLoaded() && FileIdentity::of(m_store.filePath()) != m_knownFile) {
        check(true);
    }
    return m_knownFile;
}

// Runs once a write is done. The version it replaced is merged into the list if it was not taken
// in before, and only then does the base move on.
void SnippetFileSync::written(const std::optional<FileIdentity>& identity,
                              const std::optional<ReplacedVersion>& replaced)
{
    if (replaced && !takenIn(replaced->identity)) {
        // Remembered whether or not it could be decoded, so the same version is not handled a
        // second time.
        rememberTakenIn(replaced->identity);
        if (replaced->snippets) {
            // Taken before this save joins the remembered versions, so the origin is looked for
            // among those known before it.
            const Snapshot now = snapshot();
            const SnippetList::SharedRows theirs = sharedRows(*replaced->snippets, now.ours);
            applyMerge(SnippetMerge::merge(originOf(*theirs, now), now.ours, *theirs));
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

// Looks for the remembered version the outside list grew from, newest first. The result refers to
// a list owned by the snapshot, which must outlive its use.
const SnippetList::Rows& SnippetFileSync::originOf(const SnippetList::Rows& outside, const Snapshot& snapshot)
{
    std::unordered_map<Uuid, const Snippet*, UuidHash> outsideById;
    outsideById.reserve(outside.size());
    for (const SnippetList::Row& row : outside) {
        outsideById.emplace(row->id, row.get());
    }
    // A version the outside one holds whole, every snippet unchanged, is its origin.
    for (auto version = snapshot.versions.rbegin(); version != snapshot.versions.rend(); ++version) {
        // An empty list is held by anything: it tells nothing of where the outside one came from.
        if ((*version)->empty()) {
            continue;
        }
        // Extra snippets on the outside do not matter: a version of A, B is held whole by A, B, C
        // as long as A and B are unchanged, use counts included.
        const bool heldWhole =
            std::all_of((*version)->begin(), (*version)->end(), [&](const SnippetList::Row& row) {
                const auto found = outsideById.find(row->id);
                return found != outsideById.end() && sameMembers(*found->second, *row);
            });
        if (heldWhole) {
            return **version;
        }
    }
    // Else (a pull, a resolved conflict, another machine's version that a sync engine brings) the
    // uses counted here tell which versions it can have grown from: only here do they grow, so it
    // holds those of its origin. Among the versions that fit best, the one whose edits it holds
    // most of: their side changed the fewest of its snippets, so an edit made here since is not
    // taken for theirs undone.
    enum Fit { kNone, kBelow, kExact };
    // A version that never saw a use made here (another clone's own, a conflict resolved to its
    // side) tells nothing that way.
    const bool countsFromHere = !snapshot.device.empty() &&
                                std::any_of(outside.begin(), outside.end(), [&](const SnippetList::Row& row) {
                                    return usesOn(*row, snapshot.device) > 0;
                                });
    // Judges a version by the uses counted on this device. If it has 5 for a snippet and the
    // outside list has 3, the outside list cannot come from it: kNone. With 3 against 5 it may be
    // older: kBelow. Equal counts throughout give kExact.
    const auto fitOf = [&](const SnippetList::Rows& version) {
        if (!countsFromHere) {
            return kExact;
        }
        Fit fit = kExact;
        for (const SnippetList::Row& row : version) {
            const auto found = outsideById.find(row->id);
            // A snippet missing outside may have been deleted there, so it says nothing for or
            // against this version.
            if (found == outsideById.end()) {
                continue;
            }
            const std::int64_t here = usesOn(*row, snapshot.device);
            const std::int64_t there = usesOn(*found->second, snapshot.device);
            if (here > there) {
                return kNone;
            }
            // Does not end the loop, as a later snippet can still rule the version out.
            if (here < there) {
                fit = kBelow;
            }
        }
        return fit;
    };
    const SnippetList::Rows* closest = nullptr;
    Fit bestFit = kNone;
    std::size_t fewestChanged = 0;
    for (auto version = snapshot.versions.rbegin(); version != snapshot.versions.rend(); ++version) {
        if ((*version)->empty()) {
            continue;
        }
        const Fit fit = fitOf(**version);
        // Relies on the enumerators of Fit being ordered from worst to best.
        if (fit < bestFit) {
            continue;
        }
        // Counts snippets of this version that are missing or edited outside. Use counts are left
        // out, since they grow without anyone editing.
        const auto changed = static_cast<std::size_t>(
            std::count_if((*version)->begin(), (*version)->end(), [&](const SnippetList::Row& row) {
                const auto found = outsideById.find(row->id);
                return found == outsideById.end() || !sameEdits(*found->second, *row);
            }));
        // Below the outside one's uses, the newest fits best: older ones lack more of what it holds.
        const bool better = fit > bestFit || (fit == kExact && changed < fewestChanged);
        // The first version that is not empty is taken whatever its fit, even kNone, so the base
        // is the answer only when no remembered version holds a snippet.
        if (!closest || better) {
            closest = version->get();
            bestFit = fit;
            fewestChanged = changed;
        }
    }
    return closest ? *closest : *snapshot.base;
}

// Adds the newest version at the back and drops the oldest from the front until both limits hold.
// originOf relies on this order.
void SnippetFileSync::rememberVersion(SnippetList::SharedRows rows)
{
    m_versions.push_back(std::move(rows));
    std::size_t keptRows = 0;
    for (const SnippetList::SharedRows& version : m_versions) {
        keptRows += version->size();
    }
    while (m_versions.size() > kVersionsKept ||
           (m_versions.size() > kFewestVersionsKept && keptRows > kVersionRowsKept)) {
        // The size is read before the pointer is moved out on the next line, which leaves this
        // slot null.
        keptRows -= m_versions.front()->size();
        m_store.release(std::move(m_versions.front()));
        m_versions.erase(m_versions.begin());
    }
}

bool SnippetFileSync::takenIn(const FileIdentity& identity) const
{
    return std::find(m_takenIn.begin(), m_takenIn.end(), identity) != m_takenIn.end();
}

// Holds the last few identities in order of arrival; when full, the oldest is forgotten.
void SnippetFileSync::rememberTakenIn(const FileIdentity& identity)
{
    if (m_takenIn.size() == kTakenInKept) {
        m_takenIn.erase(m_takenIn.begin());
    }
    m_takenIn.push_back(identity);
}

// Sets the starting point for all later comparisons: the loaded list becomes the base and the
// first remembered version.
void SnippetFileSync::takeLoadedList()
{
    m_base = m_store.savedRows();
    rememberVersion(m_base);
    m_knownFile = FileIdentity::of(m_store.filePath());
    if (m_touchedWhileLoading) {
        // The file may have changed after the read: it is read again, whatever it looks like.
        m_knownFile.reset();
        fileTouched();
        // Conflict copies wait for the check that was just scheduled, which looks at them itself.
        return;
    }
    absorbConflictCopies();
}

void SnippetFileSync::fileTouched()
{
    if (!m_store.isLoaded()) {
        // Nothing to compare with yet; the watch is set before the read, so no edit goes unseen.
        m_touchedWhileLoading = true;
        return;
    }
    // Each touch starts the delay anew, so a burst of writes leads to one check after the file has
    // been quiet.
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

// With beforeSave the file is read on this thread whatever its size, one that does not decode is
// passed over in silence, and conflict copies are left for a later check.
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
        if (!beforeSave) {
            absorbConflictCopies();
        }
        return;
    }
    // A save cannot wait for a result posted to the main queue, so the reader thread is used only
    // outside one.
    if (!beforeSave && identity->size > kReadInPlaceBytes) {
        readOnReader(*identity);
        return;
    }
    if (auto outside = read(m_store.filePath(), *identity)) {
        takeIn(std::move(*outside), beforeSave);
    }
    if (!beforeSave) {
        absorbConflictCopies();
    }
}

// The known version, versions already taken in and those the store wrote itself are all passed
// over; without the last test our own saves would come back as outside edits.
bool SnippetFileSync::isNew(const FileIdentity& identity) const
{
    return identity != m_knownFile && !takenIn(identity) && !m_store.wroteVersion(identity);
}

// Called on the main thread and on the reader thread, so it must not touch the state of this
// object.
std::optional<SnippetFileSync::OutsideRead> SnippetFileSync::read(const std::filesystem::path& file,
                                                                  const FileIdentity& identity)
{
    const auto bytes = AtomicFile::read(file);
    // The identity is looked up again after reading. If the file was replaced meanwhile, the bytes
    // may belong to another version and are dropped.
    if (!bytes || FileIdentity::of(file) != identity) {
        return std::nullopt;
    }
    OutsideRead outside{.identity = identity,
                        .decoded = SnippetCodec::decodeList(*bytes),
                        .rows = nullptr,
                        .conflictMarkers = false,
                        .snapshot = std::nullopt,
                        .plan = std::nullopt};
    // Markers are looked for only when decoding failed, so a snippet whose text contains such
    // lines raises no false alarm.
    outside.conflictMarkers =
        std::holds_alternative<DecodeError>(outside.decoded) && MergeConflictMarkers::present(*bytes);
    return outside;
}

// Must not be called while a read is under way: assigning to a std::thread that is still joinable
// ends the program.
void SnippetFileSync::readOnReader(const FileIdentity& identity)
{
    const std::weak_ptr<SnippetFileSync> weak = weak_from_this();
    // Path and snapshot are captured here, on the calling thread, so the reader does not ask the
    // store for them. The raw pointer stays valid because the destructor joins the thread.
    m_reader = std::thread([this, weak, identity, file = m_store.filePath(), rows = snapshot()]() mutable {
        auto outside = read(file, identity);
        if (outside) {
            // The decoded list is moved from here on; takeIn uses the rows instead.
            if (auto* list = std::get_if<std::vector<Snippet>>(&outside->decoded)) {
                outside->rows = sharedRows(std::move(*list), rows.ours);
                outside->plan = plan(*outside->rows, rows);
            }
            outside->snapshot = std::move(rows);
        }
        // Needs no lock: it is written before the thread ends and read only after the join in
        // readerDone.
        m_readerResult = std::move(outside);
        m_mainQueue.post([weak] {
            if (auto self = weak.lock()) {
                self->readerDone();
            }
        });
    });
}

// Can come twice for one read: early from aboutToWrite, and again from the callback the reader
// posted. The later call finds no read under way and returns.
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
        // Tested again because the file may have been taken in, or written by the store, while the
        // thread was decoding.
        takeIn(std::move(*outside), false);
    }
    // Before a save the caller looks at the file again itself, on this thread.
    if (std::exchange(m_checkAfterRead, false) && !beforeSave) {
        check();
    } else if (!beforeSave) {
        absorbConflictCopies();
    }
}

SnippetFileSync::~SnippetFileSync()
{
    // The thread writes to a member of this object, and destroying a joinable std::thread would
    // end the program.
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

// Applies one outside version: a failed decode is reported and the list kept, a good one is
// adopted or merged.
void SnippetFileSync::takeIn(OutsideRead read, bool beforeSave)
{
    auto& decoded = read.decoded;
    // Returns before the known identity changes, so this version still counts as new to a later
    // check.
    if (beforeSave && std::holds_alternative<DecodeError>(decoded)) {
        return;
    }
    // Set even when decoding failed, so that the same unreadable version is reported once and not
    // at each touch.
    m_knownFile = read.identity;
    if (const auto* error = std::get_if<DecodeError>(&decoded)) {
        // Holds back conflict copies, and lets movedAside explain itself if the file is then kept
        // aside.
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
    SnippetList::SharedRows rows =
        read.rows ? std::move(read.rows)
                  : sharedRows(std::move(std::get<std::vector<Snippet>>(decoded)), m_store.snippets().rows());
    // Planned on the reader's thread against rows that may have changed since: planned again.
    Plan planned = read.plan && read.snapshot && stillCurrent(*read.snapshot) ? std::move(*read.plan)
                                                                              : plan(*rows, snapshot());
    // Nothing here is unsaved, so the outside list replaces ours and no notice is needed.
    if (planned.adopt) {
        m_store.adoptFromFile(SnippetList::Rows(*rows));
        m_base = m_store.savedRows();
        rememberVersion(m_base);
        return;
    }
    applyMerge(std::move(*planned.merged));
    // The base is what the file holds, not the merged list. Edits made here thus still differ from
    // the base and count as local changes until they are saved.
    m_base = std::move(rows);
    rememberVersion(m_base);
}

// Replaces the list with the merged one and builds a notice from the cases a user may want to look
// at.
void SnippetFileSync::applyMerge(SnippetMerge::Result merged)
{
    m_store.replaceRows(std::move(merged.rows));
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
    // A merge without conflicts or rescued deletions goes through without a word.
    if (!notice.empty()) {
        tell(
            "Your snippets file was changed outside Wrenfold while changes made here were not saved yet, and "
            "Wrenfold took in every change from both." +
            notice);
    }
}

// Merges each readable copy into the list and then moves it to the backup folder. The base stays
// as it is, so what a copy brings counts as a local change.
void SnippetFileSync::absorbConflictCopies()
{
    // Without a backup folder a copy has nowhere to go, and while the main file is unreadable or
    // still being read the list is not ready to merge into.
    if (m_backupFolder.empty() || m_undecodableOutside || readingOutsideEdit() || !m_store.isLoaded()) {
        return;
    }
    std::string told;
    for (const std::filesystem::path& copy : ConflictCopies::beside(m_store.filePath())) {
        const auto identity = FileIdentity::of(copy);
        const auto known = std::find_if(m_unreadableCopies.begin(), m_unreadableCopies.end(),
                                        [&](const auto& entry) { return entry.first == copy; });
        // An unreadable copy is reported once per version: it is tried again only when its
        // identity changes.
        if (known != m_unreadableCopies.end() && known->second == identity) {
            continue;
        }
        auto bytes = BoundedFile::read(copy, SnippetStore::kMaxFileBytes);
        std::variant<std::vector<Snippet>, DecodeError> decoded = DecodeError{"it could not be read"};
        if (const auto* text = std::get_if<std::string>(&bytes)) {
            decoded = SnippetCodec::decodeList(*text);
        }
        if (const auto* error = std::get_if<DecodeError>(&decoded)) {
            if (known != m_unreadableCopies.end()) {
                known->second = identity;
            } else {
                m_unreadableCopies.emplace_back(copy, identity);
            }
            told += " The conflict copy \u201C" + copy.filename().string() +
                    "\u201D a sync program left there cannot be read (" + error->description +
                    "), so Wrenfold left it as it is; mend it, or delete it if you do not need it.";
            continue;
        }
        // Readable now, so the entry goes; should the copy become unreadable again, that is told
        // anew.
        if (known != m_unreadableCopies.end()) {
            m_unreadableCopies.erase(known);
        }
        // Taken afresh for each copy, as the one before may have changed the list.
        const Snapshot now = snapshot();
        const SnippetList::SharedRows theirs =
            sharedRows(std::move(std::get<std::vector<Snippet>>(decoded)), now.ours);
        SnippetMerge::Result merged = SnippetMerge::merge(originOf(*theirs, now), now.ours, *theirs);
        const auto away = ConflictCopies::putAway(copy, m_backupFolder);
        if (const auto* why = std::get_if<std::string>(&away)) {
            // Taken in again once it can go: the merge by maximum per device counts nothing twice.
            told += " The conflict copy \u201C" + copy.filename().string() + "\u201D was taken in, but " +
                    *why + ".";
        }
        const std::string brought = broughtBy(merged, now.ours);
        if (!brought.empty()) {
            told += " From \u201C" + copy.filename().string() +
                    "\u201D, a copy a sync program left when the file "
                    "changed on two machines at once, Wrenfold took in " +
                    brought + ".";
        }
        // Compares row objects, so a copy that brought nothing new does not replace the list when
        // the merge returns our own rows.
        if (merged.rows != m_store.snippets().rows()) {
            m_store.replaceRows(std::move(merged.rows));
        }
    }
    if (!told.empty()) {
        tell("Your snippets file has conflict copies beside it in " +
             m_store.filePath().parent_path().string() + "." + told +
             (m_backupFolder.empty() ? "" : " Copies taken in are kept in " + m_backupFolder.string() + "."));
    }
}

// Words what a merge added, or returns an empty text when there is nothing to tell, as when only
// use counts grew. New brb and omw with a changed sig give "the new snippets brb, omw, and changes
// to sig".
std::string SnippetFileSync::broughtBy(const SnippetMerge::Result& merged, const SnippetList::Rows& ours)
{
    std::unordered_map<Uuid, const Snippet*, UuidHash> oursById;
    oursById.reserve(ours.size());
    for (const SnippetList::Row& row : ours) {
        oursById.emplace(row->id, row.get());
    }
    std::vector<std::string> added;
    std::vector<std::string> changed;
    for (const SnippetList::Row& row : merged.rows) {
        const Snippet& snippet = *row;
        const auto found = oursById.find(snippet.id);
        const std::string name = snippet.abbreviation.empty() ? snippet.label : snippet.abbreviation;
        if (found == oursById.end()) {
            // The other version kept after a conflict is also a row with a new id. It is left out
            // here because the part on conflicts below speaks of it.
            if (snippet.label.find(SnippetMerge::kOtherVersionSuffix) == std::string::npos) {
                added.push_back(name);
            }
        } else if (!(found->second->abbreviation == snippet.abbreviation &&
                     found->second->label == snippet.label && found->second->content == snippet.content &&
                     found->second->enabled == snippet.enabled)) {
            changed.push_back(name);
        }
    }
    std::string text;
    if (!added.empty()) {
        text += "the new snippet" + std::string(added.size() == 1 ? " " : "s ") + joined(added);
    }
    if (!changed.empty()) {
        text += (text.empty() ? "" : ", and ") + std::string("changes to ") + joined(changed);
    }
    if (!merged.conflicts.empty()) {
        text += (text.empty() ? "" : "; ") + std::string("both changed ") + joined(merged.conflicts) +
                ", so the changes made here stay and the other version is kept beside each, disabled";
    }
    if (!merged.keptAfterDeletion.empty()) {
        text += (text.empty() ? "" : "; ") + joined(merged.keptAfterDeletion) +
                " stayed, deleted on one side and changed on the other";
    }
    return text;
}

void SnippetFileSync::movedAside()
{
    const auto& kept = m_store.movedAsidePath();
    // Speaks only if the file set aside was one reported as unreadable and its new path is known.
    if (!m_undecodableOutside || !kept) {
        return;
    }
    // The unreadable file is out of the way, so conflict copies may be taken in again.
    m_undecodableOutside = false;
    m_explainedMoveAside = true;
    tell("You changed a snippet while your snippets file could not be read, so Wrenfold kept that file as "
         "\u201C" +
         kept->filename().string() + "\u201D in " + kept->parent_path().string() +
         " and saved its own snippets in its place. To use what you wrote in the kept file, mend it and "
         "import it from the editor window.");
}

// Holds a single notice: a new one replaces the last. It is set before the notification so that
// listeners find the new text.
void SnippetFileSync::tell(std::string notice)
{
    m_notice = std::move(notice);
    m_noticeChanged.notify();
}

} // namespace wf
