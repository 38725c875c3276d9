#include "model/SnippetMerge.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace wf {

namespace {

// Every member the user edits; the use count is merged apart from them.
bool sameEdits(const Snippet& a, const Snippet& b)
{
    return a.abbreviation == b.abbreviation && a.label == b.label && a.content == b.content &&
           a.enabled == b.enabled && a.html == b.html && a.matchCase == b.matchCase;
}

// Base plus what each side added; never below zero, never past the largest count.
std::int64_t addedUp(std::int64_t base, std::int64_t ours, std::int64_t theirs)
{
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
    std::unordered_map<Uuid, const Snippet*, UuidHash> baseById;
    baseById.reserve(base.size());
    for (const SnippetList::Row& row : base) {
        baseById.emplace(row->id, row.get());
    }
    std::unordered_map<Uuid, const Snippet*, UuidHash> theirsById;
    theirsById.reserve(theirs.size());
    for (const Snippet& snippet : theirs) {
        theirsById.emplace(snippet.id, &snippet);
    }
    std::unordered_map<Uuid, std::size_t, UuidHash> oursAt;
    oursAt.reserve(ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        oursAt.emplace(ours[i]->id, i);
    }

    Result result;
    // Snippets only theirs holds, each after the one of ours it followed there (index + 1; 0 = first).
    std::vector<std::vector<const Snippet*>> placedAfter(ours.size() + 1);
    std::size_t anchor = 0;
    for (const Snippet& snippet : theirs) {
        if (const auto found = oursAt.find(snippet.id); found != oursAt.end()) {
            anchor = found->second + 1;
            continue;
        }
        const auto was = baseById.find(snippet.id);
        if (was == baseById.end()) {
            placedAfter[anchor].push_back(&snippet);
        } else if (!sameEdits(*was->second, snippet)) {
            // Deleted here, edited there: their edit is kept.
            result.keptAfterDeletion.push_back(nameOf(snippet));
            placedAfter[anchor].push_back(&snippet);
        }
    }

    result.snippets.reserve(ours.size() + theirs.size());
    const auto appendPlaced = [&](std::size_t slot) {
        for (const Snippet* snippet : placedAfter[slot]) {
            result.snippets.push_back(*snippet);
        }
    };
    appendPlaced(0);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const Snippet& mine = *ours[i];
        const auto was = baseById.find(mine.id);
        const auto there = theirsById.find(mine.id);
        if (there == theirsById.end()) {
            // Deleted there: it goes, unless it was edited here (or is new here).
            if (was == baseById.end()) {
                result.snippets.push_back(mine);
            } else if (!sameEdits(*was->second, mine)) {
                result.keptAfterDeletion.push_back(nameOf(mine));
                result.snippets.push_back(mine);
            }
            appendPlaced(i + 1);
            continue;
        }
        const Snippet& other = *there->second;
        static const Snippet kNothing{
            .id = Uuid(), .abbreviation = {}, .label = {}, .content = {}, .enabled = true, .useCount = 0};
        const Snippet& common = was == baseById.end() ? kNothing : *was->second;
        Snippet merged = mine;
        bool conflict = false;
        conflict |= takeMember(&Snippet::abbreviation, common, mine, other, merged);
        conflict |= takeMember(&Snippet::label, common, mine, other, merged);
        conflict |= takeMember(&Snippet::content, common, mine, other, merged);
        conflict |= takeMember(&Snippet::enabled, common, mine, other, merged);
        conflict |= takeMember(&Snippet::html, common, mine, other, merged);
        conflict |= takeMember(&Snippet::matchCase, common, mine, other, merged);
        merged.useCount = addedUp(common.useCount, mine.useCount, other.useCount);
        result.snippets.push_back(std::move(merged));
        if (conflict) {
            result.conflicts.push_back(nameOf(mine));
            Snippet copy = other;
            copy.id = Uuid::random();
            copy.label =
                (other.label.empty() ? other.abbreviation : other.label) + std::string(kOtherVersionSuffix);
            copy.enabled = false;
            copy.useCount = 0;
            result.snippets.push_back(std::move(copy));
        }
        appendPlaced(i + 1);
    }
    return result;
}

} // namespace wf
