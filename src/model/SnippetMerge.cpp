/*
 * Merges in two passes over maps keyed by id. The first walks their rows and sorts those ours
 * lacks into slots, each tied to a row of ours. The second walks our rows in order, settles each
 * against its base and their version, and empties the slot behind it. Wherever the outcome equals
 * an existing row, that row's pointer is passed on, so a new snippet is built only when the merge
 * yields something neither side holds.
 */
#include "model/SnippetMerge.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace wf {

namespace {

// Every member the user edits; the use count is merged apart from them.
bool sameEdits(const Snippet& a, const Snippet& b)
{
    // Use counts are left out on purpose: a snippet that one side deleted and the other merely
    // used counts as unedited, so it goes.
    return a.abbreviation == b.abbreviation && a.label == b.label && a.content == b.content &&
           a.enabled == b.enabled && a.html == b.html && a.matchCase == b.matchCase;
}

// Base plus what each side added; never below zero, never past the largest count.
std::int64_t addedUp(std::int64_t base, std::int64_t ours, std::int64_t theirs)
{
    // With base 5, ours 8 and theirs 7, theirs added 2 and the result is 10. With ours 0 and
    // theirs 2, the sum is -3 and is raised to 0.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    std::int64_t theirsAdded = 0;
    if (__builtin_sub_overflow(theirs, base, &theirsAdded)) {
        theirsAdded = theirs > base ? kMost : -kMost;
    }
    std::int64_t sum = 0;
    if (__builtin_add_overflow(ours, theirsAdded, &sum)) {
        return theirsAdded > 0 ? kMost : 0;
    }
    return std::max<std::int64_t>(sum, 0);
}

std::int64_t sumOf(const std::vector<std::pair<std::string, std::int64_t>>& counts)
{
    std::int64_t sum = 0;
    for (const auto& entry : counts) {
        if (__builtin_add_overflow(sum, entry.second, &sum)) {
            return std::numeric_limits<std::int64_t>::max();
        }
    }
    return sum;
}

// The uses no device claims: those of older files and of programs that count no devices.
std::int64_t unclaimedOf(const Snippet& snippet)
{
    // A count of 10 with devices at 4 and 3 leaves 3 unclaimed. Where the devices add up to more
    // than the total, nothing is unclaimed.
    return std::max<std::int64_t>(0, snippet.useCount - sumOf(snippet.useCounts));
}

// Each device counts only up, on one machine at a time: the larger count of each is all of its uses,
// whatever version both sides grew from. The unclaimed uses add up from the base as before.
void mergeUses(const Snippet& base, const Snippet& ours, const Snippet& theirs, Snippet& into)
{
    std::vector<std::pair<std::string, std::int64_t>> counts;
    counts.reserve(ours.useCounts.size() + theirs.useCounts.size());
    auto mine = ours.useCounts.begin();
    auto other = theirs.useCounts.begin();
    // Walks both lists in step, which needs each sorted by device with no device twice. Ours {a:3,
    // c:1} and theirs {a:5, b:2} give {a:5, b:2, c:1}, sorted again for the next merge.
    while (mine != ours.useCounts.end() || other != theirs.useCounts.end()) {
        if (other == theirs.useCounts.end() || (mine != ours.useCounts.end() && mine->first < other->first)) {
            counts.push_back(*mine++);
        } else if (mine == ours.useCounts.end() || other->first < mine->first) {
            counts.push_back(*other++);
        } else {
            counts.emplace_back(mine->first, std::max(mine->second, other->second));
            ++mine;
            ++other;
        }
    }
    const std::int64_t unclaimed = addedUp(unclaimedOf(base), unclaimedOf(ours), unclaimedOf(theirs));
    into.useCounts = std::move(counts);
    // The total is the unclaimed uses plus all device counts, so unclaimedOf finds the same
    // unclaimed part in the result next time, unless the total was capped.
    if (__builtin_add_overflow(unclaimed, sumOf(into.useCounts), &into.useCount)) {
        into.useCount = std::numeric_limits<std::int64_t>::max();
    }
}

// Settles one member and returns true only when both sides changed it to different values; ours is
// then the one kept. If ours still equals the base, theirs is taken whether or not it changed.
template <typename Member>
bool takeMember(Member Snippet::*member, const Snippet& base, const Snippet& ours, const Snippet& theirs,
                Snippet& into)
{
    if (ours.*member == base.*member) {
        into.*member = theirs.*member;
        return false;
    }
    into.*member = ours.*member;
    return theirs.*member != base.*member && theirs.*member != ours.*member;
}

std::string nameOf(const Snippet& snippet)
{
    return snippet.abbreviation.empty() ? snippet.label : snippet.abbreviation;
}

} // namespace

SnippetMerge::Result SnippetMerge::merge(const SnippetList::Rows& base, const SnippetList::Rows& ours,
                                         const std::vector<Snippet>& theirs)
{
    // The temporary list lives until the merge returns, and the result's rows share ownership of
    // their snippets, so they outlast it.
    return merge(base, ours, SnippetList(theirs).rows());
}

SnippetMerge::Result SnippetMerge::merge(const SnippetList::Rows& base, const SnippetList::Rows& ours,
                                         const SnippetList::Rows& theirs)
{
    std::unordered_map<Uuid, const Snippet*, UuidHash> baseById;
    baseById.reserve(base.size());
    for (const SnippetList::Row& row : base) {
        baseById.emplace(row->id, row.get());
    }
    // Points at the caller's row pointers rather than copying them, so `theirs` must stay
    // unchanged during the merge. If an id occurs twice, emplace keeps the first row.
    std::unordered_map<Uuid, const SnippetList::Row*, UuidHash> theirsById;
    theirsById.reserve(theirs.size());
    for (const SnippetList::Row& row : theirs) {
        theirsById.emplace(row->id, &row);
    }
    std::unordered_map<Uuid, std::size_t, UuidHash> oursAt;
    oursAt.reserve(ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        oursAt.emplace(ours[i]->id, i);
    }

    Result result;
    // Snippets only theirs holds, each after the one of ours it followed there (index + 1; 0 = first).
    std::vector<std::vector<const SnippetList::Row*>> placedAfter(ours.size() + 1);
    // With ours A, B and theirs X, A, Y, Z, B, slot 0 gets X and slot 1 gets Y and Z, giving X, A,
    // Y, Z, B.
    std::size_t anchor = 0;
    for (const SnippetList::Row& row : theirs) {
        if (const auto found = oursAt.find(row->id); found != oursAt.end()) {
            anchor = found->second + 1;
            continue;
        }
        // A row that is in the base and unedited there was deleted here; it matches neither branch
        // and is dropped.
        const auto was = baseById.find(row->id);
        if (was == baseById.end()) {
            placedAfter[anchor].push_back(&row);
        } else if (!sameEdits(*was->second, *row)) {
            // Deleted here, edited there: their edit is kept.
            result.keptAfterDeletion.push_back(nameOf(*row));
            placedAfter[anchor].push_back(&row);
        }
    }

    result.rows.reserve(ours.size() + theirs.size());
    const auto appendPlaced = [&](std::size_t slot) {
        for (const SnippetList::Row* row : placedAfter[slot]) {
            result.rows.push_back(*row);
        }
    };
    appendPlaced(0);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const SnippetList::Row& row = ours[i];
        const Snippet& mine = *row;
        const auto was = baseById.find(mine.id);
        const auto there = theirsById.find(mine.id);
        if (there == theirsById.end()) {
            // Deleted there: it goes, unless it was edited here (or is new here).
            if (was == baseById.end()) {
                result.rows.push_back(row);
            } else if (!sameEdits(*was->second, mine)) {
                result.keptAfterDeletion.push_back(nameOf(mine));
                result.rows.push_back(row);
            }
            appendPlaced(i + 1);
            continue;
        }
        const SnippetList::Row& theirRow = *there->second;
        const Snippet& other = *theirRow;
        static const Snippet kNothing{
            .id = Uuid(), .abbreviation = {}, .label = {}, .content = {}, .enabled = true, .useCount = 0};
        // When both sides hold an id the base lacks, an empty, enabled snippet stands in as the
        // base. A text only one side filled in is then taken from that side, and unclaimed uses of
        // 3 and 4 add up to 7.
        const Snippet& common = was == baseById.end() ? kNothing : *was->second;
        // Both lists share the very same immutable snippet, so there is nothing to compare or add
        // up.
        if (theirRow == row) {
            result.rows.push_back(row);
            appendPlaced(i + 1);
            continue;
        }
        // Most snippets are as the other side left them: the merge is then ours, uses aside.
        if (sameEdits(other, mine) || (was != baseById.end() && sameEdits(other, common))) {
            Snippet uses = mine;
            mergeUses(common, mine, other, uses);
            // Their row may be reused only if the edits match too, since this branch also handles
            // snippets edited here alone, where their row would lose our edits.
            if (uses.useCount == mine.useCount && uses.useCounts == mine.useCounts) {
                result.rows.push_back(row);
            } else if (sameEdits(other, mine) && uses.useCount == other.useCount &&
                       uses.useCounts == other.useCounts) {
                result.rows.push_back(theirRow);
            } else {
                result.rows.push_back(std::make_shared<const Snippet>(std::move(uses)));
            }
            appendPlaced(i + 1);
            continue;
        }
        Snippet merged = mine;
        bool conflict = false;
        // Each call runs even after a conflict, so the remaining members are still merged one by
        // one.
        conflict |= takeMember(&Snippet::abbreviation, common, mine, other, merged);
        conflict |= takeMember(&Snippet::label, common, mine, other, merged);
        conflict |= takeMember(&Snippet::content, common, mine, other, merged);
        conflict |= takeMember(&Snippet::enabled, common, mine, other, merged);
        conflict |= takeMember(&Snippet::html, common, mine, other, merged);
        conflict |= takeMember(&Snippet::matchCase, common, mine, other, merged);
        mergeUses(common, mine, other, merged);
        result.rows.push_back(std::make_shared<const Snippet>(std::move(merged)));
        if (conflict) {
            result.conflicts.push_back(nameOf(mine));
            Snippet copy = other;
            // A fresh id keeps the copy apart from the merged snippet, which retains the shared
            // one. Its uses are cleared because the merged snippet has already counted them.
            copy.id = Uuid::random();
            copy.label =
                (other.label.empty() ? other.abbreviation : other.label) + std::string(kOtherVersionSuffix);
            copy.enabled = false;
            copy.useCount = 0;
            copy.useCounts.clear();
            result.rows.push_back(std::make_shared<const Snippet>(std::move(copy)));
        }
        appendPlaced(i + 1);
    }
    return result;
}

std::vector<Snippet> SnippetMerge::Result::snippets() const
{
    return SnippetList(rows).toVector();
}

} // namespace wf
