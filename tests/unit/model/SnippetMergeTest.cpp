/*
 * Checks the three-way merge of snippet lists: a common base, our list and their list go in, and a
 * merged list comes out with the abbreviations that conflicted or were kept despite a deletion.
 * Lists are written in a one-line notation; listOf parses it, merge runs on the result, and
 * written turns the outcome back into the notation for comparison. Snippets are matched across the
 * lists by id, so the same letter in all three means the same snippet. The tables cover edits,
 * deletions and order in turn.
 */
#include "model/SnippetMerge.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wf {
namespace {

// A list written as "a .ty Thanks 3, b .hi Hello 0!": id letter, abbreviation, content, use count,
// "!" for disabled. Ids are fixed per letter so the three lists share them.
Uuid idOf(char letter)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = static_cast<std::uint8_t>(letter);
    return Uuid(bytes);
}

// Each entry needs all four fields, and none may contain a space or comma, since those separate
// fields and entries. An empty text gives an empty list.
std::vector<Snippet> listOf(const std::string& text)
{
    std::vector<Snippet> snippets;
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        std::istringstream fields(entry);
        std::string id, count;
        Snippet snippet;
        fields >> id >> snippet.abbreviation >> snippet.content >> count;
        snippet.id = idOf(id.at(0));
        snippet.label = "L" + id;
        snippet.enabled = count.back() != '!';
        // stoll stops at the first character that is not a digit, so "0!" reads as 0 and the mark
        // needs no stripping.
        snippet.useCount = std::stoll(count);
        snippets.push_back(snippet);
    }
    return snippets;
}

SnippetList::Rows rowsOf(const std::string& text)
{
    return SnippetList(listOf(text)).rows();
}

// Back to the same notation; a copy of their version shows as "+" with its label's suffix.
std::string written(const std::vector<Snippet>& snippets)
{
    std::string out;
    for (const Snippet& snippet : snippets) {
        out += out.empty() ? "" : ", ";
        // Fresh ids are random (version 4), the fixed ones hold their letter alone.
        const bool copy = snippet.id.bytes()[6] != 0;
        out += copy ? std::string("+") : std::string(1, static_cast<char>(snippet.id.bytes()[15]));
        out += " " + snippet.abbreviation + " " + snippet.content + " " + std::to_string(snippet.useCount) +
               (snippet.enabled ? "" : "!");
        if (copy) {
            out += " [" + snippet.label + "]";
        }
    }
    return out;
}

struct MergeCase {
    const char* name;
    const char* base;
    const char* ours;
    const char* theirs;
    const char* merged;
    // Holds our abbreviation where the sides differ: BothRenamedIt expects ".tx", not ".tz".
    std::vector<std::string> conflicts;
    std::vector<std::string> keptAfterDeletion;
};

// Taking the array by reference lets the compiler deduce its length. The trace adds the case name
// to failures, which would otherwise all point at the same lines.
template <std::size_t N> void check(const MergeCase (&cases)[N])
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto theirs = listOf(c.theirs);
        const auto result = SnippetMerge::merge(rowsOf(c.base), rowsOf(c.ours), theirs);
        EXPECT_EQ(written(result.snippets()), c.merged);
        EXPECT_EQ(result.conflicts, c.conflicts);
        EXPECT_EQ(result.keptAfterDeletion, c.keptAfterDeletion);
    }
}

// Use counts merge as the base plus both changes: 3, 5 and 7 give 3 + 2 + 4 = 9. The sum stops at
// zero: 5, 2 and 0 would give -3. When both sides change the same member differently, ours stays
// and theirs is added as a disabled copy with a count of 0.
TEST(SnippetMergeTest, EachSideKeepsWhatItChanged)
{
    const MergeCase cases[] = {
        {"TheirEdit", "a .ty T 0", "a .ty T 0", "a .ty X 0", "a .ty X 0", {}, {}},
        {"OurEdit", "a .ty T 0", "a .ty X 0", "a .ty T 0", "a .ty X 0", {}, {}},
        {"EachAMemberOfItsOwn", "a .ty T 0", "a .tx T 0", "a .ty Y 0!", "a .tx Y 0!", {}, {}},
        {"TheSameEditOnBothSides", "a .ty T 0", "a .ty X 0", "a .ty X 0", "a .ty X 0", {}, {}},
        {"UseCountsAddUp", "a .ty T 3", "a .ty T 5", "a .ty T 7", "a .ty T 9", {}, {}},
        {"UseCountsAddUpBesideAnEdit", "a .ty T 3", "a .ty T 4", "a .ty X 10", "a .ty X 11", {}, {}},
        {"AResetCountStaysReset", "a .ty T 5", "a .ty T 5", "a .ty T 0", "a .ty T 0", {}, {}},
        {"ACountNeverGoesBelowZero", "a .ty T 5", "a .ty T 2", "a .ty T 0", "a .ty T 0", {}, {}},
        {"BothEditedTheContent",
         "a .ty T 1",
         "a .ty X 2",
         "a .ty Y 3",
         "a .ty X 4, + .ty Y 0! [La (other version)]",
         {".ty"},
         {}},
        {"BothRenamedIt",
         "a .ty T 0",
         "a .tx T 0",
         "a .tz T 0",
         "a .tx T 0, + .tz T 0! [La (other version)]",
         {".tx"},
         {}},
    };
    check(cases);
}

// The notation has no place for html or matchCase, so the lists are edited directly. Our new
// content and their new html must both survive without a conflict.
TEST(SnippetMergeTest, TheFormattedTextAndTheCaseRuleMergeAsMembersOfTheirOwn)
{
    const auto base = listOf("a .ty T 0");
    auto ours = base;
    ours[0].content = "X";
    auto theirs = base;
    theirs[0].html = "<b>T</b>";
    theirs[0].matchCase = true;
    const auto merged = SnippetMerge::merge(SnippetList(base).rows(), SnippetList(ours).rows(), theirs);
    ASSERT_EQ(merged.snippets().size(), 1U);
    EXPECT_EQ(merged.snippets()[0].content, "X");
    EXPECT_EQ(merged.snippets()[0].html, "<b>T</b>");
    EXPECT_TRUE(merged.snippets()[0].matchCase);
    EXPECT_TRUE(merged.conflicts.empty());

    // Deleted here, only formatted there: an edit, so it stays.
    const auto kept =
        SnippetMerge::merge(SnippetList(base).rows(), SnippetList(std::vector<Snippet>{}).rows(), theirs);
    ASSERT_EQ(kept.snippets().size(), 1U);
    EXPECT_EQ(kept.snippets()[0].html, "<b>T</b>");
}

// A use count alone is no edit: going from 1 to 4 does not save a deleted snippet, but changing T
// to X does, and its abbreviation is then reported.
TEST(SnippetMergeTest, DeletionsStandUnlessTheOtherSideEdited)
{
    const MergeCase cases[] = {
        {"DeletedThereUsedHere",
         "a .ty T 1, b .hi H 0",
         "a .ty T 4, b .hi H 0",
         "b .hi H 0",
         "b .hi H 0",
         {},
         {}},
        {"DeletedThereEditedHere",
         "a .ty T 1, b .hi H 0",
         "a .ty X 1, b .hi H 0",
         "b .hi H 0",
         "a .ty X 1, b .hi H 0",
         {},
         {".ty"}},
        {"DeletedHereUsedThere",
         "a .ty T 1, b .hi H 0",
         "b .hi H 0",
         "a .ty T 9, b .hi H 0",
         "b .hi H 0",
         {},
         {}},
        {"DeletedHereEditedThere",
         "a .ty T 1, b .hi H 0",
         "b .hi H 0",
         "a .ty Y 1, b .hi H 0",
         "a .ty Y 1, b .hi H 0",
         {},
         {".ty"}},
        {"DeletedOnBothSides", "a .ty T 1, b .hi H 0", "b .hi H 0", "b .hi H 0", "b .hi H 0", {}, {}},
    };
    check(cases);
}

// Their new snippet goes behind the one it follows in their list, wherever ours has that: in
// OurOrderWins n follows a, giving b, a, n. With no surviving snippet before it, it goes to the
// front, as when a was deleted here.
TEST(SnippetMergeTest, OurOrderWithTheirNewSnippetsWhereTheyPutThem)
{
    const MergeCase cases[] = {
        {"TheirNewInTheMiddle",
         "a .a A 0, b .b B 0",
         "a .a A 0, b .b B 0",
         "a .a A 0, n .n N 0, b .b B 0",
         "a .a A 0, n .n N 0, b .b B 0",
         {},
         {}},
        {"TheirNewFirst",
         "a .a A 0",
         "a .a A 0",
         "n .n N 0, m .m M 0, a .a A 0",
         "n .n N 0, m .m M 0, a .a A 0",
         {},
         {}},
        {"NewOnBothSides",
         "a .a A 0, b .b B 0",
         "a .a A 0, b .b B 0, o .o O 0",
         "a .a A 0, n .n N 0, b .b B 0",
         "a .a A 0, n .n N 0, b .b B 0, o .o O 0",
         {},
         {}},
        {"OurOrderWins",
         "a .a A 0, b .b B 0",
         "b .b B 0, a .a A 0",
         "a .a A 0, n .n N 0, b .b B 0",
         "b .b B 0, a .a A 0, n .n N 0",
         {},
         {}},
        {"TheirNewAfterOneWeDeleted",
         "a .a A 0, b .b B 0",
         "b .b B 0",
         "a .a A 0, n .n N 0, b .b B 0",
         "n .n N 0, b .b B 0",
         {},
         {}},
        {"NothingInCommon", "", "o .o O 0", "n .n N 0", "n .n N 0, o .o O 0", {}, {}},
    };
    check(cases);
}

} // namespace
} // namespace wf
