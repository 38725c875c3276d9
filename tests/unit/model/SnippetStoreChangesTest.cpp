/*
 * Checks what the store tells its observers about a change, and that its running statistics stay
 * right. Each parameterized case seeds the same three snippets, runs one operation and compares
 * the single detailed notice with the expected kind and entries, looking up ids in the store and
 * old values in a copy made beforehand. A further test has one observer change the store while a
 * notice is being delivered. The last one applies 1500 random operations and after each compares
 * the store's totals with a plain recount.
 */
#include "model/SnippetStore.h"
#include "support/StoreFolderTest.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace wf {
namespace {

using Kind = SnippetChange::Kind;
// kind, index, members of one entry of a notice.
using Entry = std::tuple<Kind, std::size_t, unsigned>;

// The id and the enabled flag are left to Snippet's own defaults. The designated initializers must
// stay in the order in which Snippet declares its members.
Snippet snippet(std::string abbreviation, std::string content = "body", std::int64_t useCount = 0)
{
    return Snippet{.abbreviation = std::move(abbreviation),
                   .label = "",
                   .content = std::move(content),
                   .useCount = useCount};
}

using SnippetStoreChangesTest = StoreFolderTest;

struct NoticeCase {
    const char* name;
    std::function<void(SnippetStore&)> operation;
    StoreChange::Kind kind;
    // Updated and Removed entries give the position before the operation, Added entries the
    // position after it.
    std::vector<Entry> entries;
    // Also true for a notice without entries, as the removal of an unknown id shows.
    bool useCountOnly;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of a dump of the
// object's bytes.
void PrintTo(const NoticeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetStoreNotices : public SnippetStoreChangesTest, public testing::WithParamInterface<NoticeCase> {};

// The list every case starts from: .a, .b, .c.
TEST_P(SnippetStoreNotices, SayWhichSnippetsAndMembersChanged)
{
    auto store = seeded({snippet(".a", "one", 1), snippet(".b", "two"), snippet(".c", "three")});
    // Copied before the operation runs, because the old values can no longer be read from the
    // store afterwards.
    const std::vector<Snippet> before = store->snippets().toVector();
    std::vector<StoreChange> notices;
    int simpleNotices = 0;
    auto detailed = store->changes().subscribe([&](const StoreChange& change) { notices.push_back(change); });
    auto simple = store->snippetsChanged().subscribe([&] { ++simpleNotices; });

    GetParam().operation(*store);

    // Must be an ASSERT: front() on an empty vector would be undefined.
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(simpleNotices, 1);
    const StoreChange& change = notices.front();
    EXPECT_EQ(change.kind, GetParam().kind);
    EXPECT_EQ(change.useCountOnly(), GetParam().useCountOnly);
    std::vector<Entry> entries;
    for (const SnippetChange& entry : change.snippets) {
        entries.emplace_back(entry.kind, entry.index, entry.members);
        // Where an entry's index can be looked up depends on its kind. After .b is removed from
        // position 1, that position in the store holds .c, so a removed entry is checked against
        // the earlier copy alone.
        switch (entry.kind) {
        case Kind::Added:
            EXPECT_EQ(store->snippets()[entry.index].id, entry.id);
            break;
        case Kind::Updated:
            EXPECT_EQ(store->snippets()[entry.index].id, entry.id);
            EXPECT_EQ(entry.previous, before[entry.index]);
            break;
        case Kind::Removed:
            EXPECT_EQ(entry.previous, before[entry.index]);
            EXPECT_EQ(entry.previous.id, entry.id);
            break;
        }
    }
    // Comparing the whole vectors also fixes the number of entries and their order.
    EXPECT_EQ(entries, GetParam().entries);
}

constexpr unsigned kAll = SnippetChange::kAllMembers;

INSTANTIATE_TEST_SUITE_P(
    Model, SnippetStoreNotices,
    testing::Values(NoticeCase{"RecordUseIsAUseCountOnlyUpdate",
                               [](SnippetStore& s) { s.recordUse(s.snippets()[1].id); },
                               StoreChange::Kind::Edit,
                               {{Kind::Updated, 1, SnippetChange::kUseCount}},
                               true},
                    NoticeCase{"AnEditNamesTheMembersThatDiffer",
                               [](SnippetStore& s) {
                                   // The copy keeps the id, which is how replaceSnippet finds the
                                   // element. Label, content and count stay equal, so just the two
                                   // member bits for abbreviation and enabled are expected.
                                   Snippet edited = s.snippets()[2];
                                   edited.abbreviation = ".z";
                                   edited.enabled = false;
                                   s.replaceSnippet(edited);
                               },
                               StoreChange::Kind::Edit,
                               {{Kind::Updated, 2, SnippetChange::kAbbreviation | SnippetChange::kEnabled}},
                               false},
                    NoticeCase{"AddNewAppends",
                               [](SnippetStore& s) { s.addNew(); },
                               StoreChange::Kind::Edit,
                               {{Kind::Added, 3, kAll}},
                               false},
                    NoticeCase{"RemoveGivesThePositionItHad",
                               [](SnippetStore& s) { s.remove(s.snippets()[1].id); },
                               StoreChange::Kind::Edit,
                               {{Kind::Removed, 1, kAll}},
                               false},
                    NoticeCase{"RemoveOfAnUnknownIdIsEmpty",
                               [](SnippetStore& s) { s.remove(Uuid::random()); },
                               StoreChange::Kind::Edit,
                               {},
                               true},
                    NoticeCase{"AnImportIsOneBatch",
                               [](SnippetStore& s) {
                                   // The content equals that of the seeded .c, so the label is the
                                   // one member that differs.
                                   Snippet relabelled = snippet(".c", "three");
                                   relabelled.label = "Three";
                                   // Five items give three entries. Both .a items fall on position
                                   // 0, which is reported once; .c is position 2; the first .new
                                   // is appended at 3 and the second one folds into it. Updates
                                   // come before the addition although .new leads the import.
                                   s.merge({snippet(".new", "x"), snippet(".a", "uno"), relabelled,
                                            snippet(".new", "y"), snippet(".a", "ein")});
                               },
                               StoreChange::Kind::Batch,
                               {{Kind::Updated, 0, SnippetChange::kContent},
                                {Kind::Updated, 2, SnippetChange::kLabel},
                                {Kind::Added, 3, kAll}},
                               false},
                    NoticeCase{"AssigningTheListIsAReset",
                               [](SnippetStore& s) { s.setSnippets({snippet(".q")}); },
                               StoreChange::Kind::Reset,
                               {},
                               false}),
    [](const auto& info) { return info.param.name; });

// The nested change reaches the later observer first: addNew notifies the first handler, whose
// setSnippets sends Reset to both, and only then does the outer Edit arrive at the second.
TEST_F(SnippetStoreChangesTest, AHandlerThatChangesTheStoreLeavesTheOthersTheirOwnNotice)
{
    auto store = seeded({snippet(".a"), snippet(".b")});
    std::vector<StoreChange::Kind> seenByLater;
    bool once = true;
    auto first = store->changes().subscribe([&](const StoreChange&) {
        // The flag is cleared before the nested call. Otherwise the Reset notice would enter this
        // handler again and recurse without end.
        if (std::exchange(once, false)) {
            store->setSnippets({snippet(".x")});
        }
    });
    auto later =
        store->changes().subscribe([&](const StoreChange& change) { seenByLater.push_back(change.kind); });
    store->addNew();
    EXPECT_EQ(seenByLater,
              (std::vector<StoreChange::Kind>{StoreChange::Kind::Reset, StoreChange::Kind::Edit}));
}

// Returns a copy, and a default Snippet for an unknown id, so that end() is not dereferenced.
Snippet withId(const SnippetStore& store, const Uuid& id)
{
    const auto& list = store.snippets();
    const auto found = std::find_if(list.begin(), list.end(), [&](const Snippet& s) { return s.id == id; });
    return found == list.end() ? Snippet{} : *found;
}

// Plain addition without a stop at the integer limits; the counts in the random test stay far
// below them.
std::int64_t recountedExpansions(const SnippetList& snippets)
{
    std::int64_t total = 0;
    for (const Snippet& s : snippets) {
        total += s.useCount;
    }
    return total;
}

std::int64_t recountedKeystrokes(const SnippetList& snippets)
{
    std::int64_t total = 0;
    for (const Snippet& s : snippets) {
        // The difference is cut at zero for each snippet before it is multiplied, so a snippet
        // with short content cannot reduce what the others saved.
        total += s.useCount * std::max<std::int64_t>(0, text::graphemeCount(s.content) -
                                                            text::graphemeCount(s.abbreviation));
    }
    return total;
}

TEST_F(SnippetStoreChangesTest, StatisticsEqualARecountAfterRandomEdits)
{
    // The texts vary in how bytes relate to graphemes. One literal is split before its b because a
    // hex escape would otherwise take that letter as a further digit.
    const std::vector<std::string> texts{"",
                                         "a",
                                         ".sig",
                                         "Best regards,\nJo",
                                         "caf\xC3\xA9",
                                         "cafe\xCC\x81",
                                         "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
                                         "{date}",
                                         "Zo\xC3\xAB \xE2\x80\x94 5 \xE2\x82\xAC\r\n.",
                                         "a\xE2\x80\x8D\xE2\x80\x8D"
                                         "b",
                                         "x\r\r\n\xE2\x80\xA6\xCC\x81"};
    // The starting totals are 6 expansions and 9 keystrokes: .a saves (5 - 2) * 3 = 9, and the
    // other two have content shorter than their abbreviation and add 0.
    auto store = seeded({snippet(".a", "alpha", 3), snippet(".b", "", 2), snippet("caf\xC3\xA9", "x", 1)});
    // A fixed seed makes a failing step repeatable with the same standard library.
    std::mt19937 random(12345);
    // Needs n of at least 1, since n - 1 would wrap around for 0.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const auto text = [&] { return texts[pick(texts.size())]; };

    for (int step = 0; step < 1500; ++step) {
        const auto& list = store->snippets();
        // An empty list allows just operations 0 and 1, which add snippets; the others pick an
        // existing element.
        const std::size_t operation = pick(list.empty() ? 2 : 7);
        switch (operation) {
        case 0:
            store->addNew();
            break;
        case 1:
            store->merge({snippet(text(), text(), 9), snippet(text(), text())});
            break;
        case 2:
        case 3: {
            // A copy, since the list changes under the reference. Comparing the whole snippet
            // afterwards shows that nothing but the count moved.
            Snippet used = list[pick(list.size())];
            store->recordUse(used.id);
            ++used.useCount;
            ASSERT_EQ(withId(*store, used.id), used) << "after step " << step;
            break;
        }
        case 4: {
            Snippet edited = list[pick(list.size())];
            edited.abbreviation = text();
            edited.content = text();
            edited.useCount = static_cast<std::int64_t>(pick(50));
            store->replaceSnippet(edited);
            ASSERT_EQ(withId(*store, edited.id), edited) << "after step " << step;
            break;
        }
        case 5:
            store->remove(list[pick(list.size())].id);
            break;
        default: {
            // The reversed copy is complete before setSnippets replaces the list that the
            // iterators point into. Existing snippets keep their ids and counts.
            std::vector<Snippet> reordered(list.rbegin(), list.rend());
            reordered.push_back(snippet(text(), text(), 4));
            store->setSnippets(std::move(reordered));
            break;
        }
        }
        ASSERT_EQ(store->totalExpansions(), recountedExpansions(store->snippets())) << "after step " << step;
        ASSERT_EQ(store->keystrokesSaved(), recountedKeystrokes(store->snippets())) << "after step " << step;
    }
    // Guards against a run in which both sides agree merely because nothing was ever saved.
    EXPECT_GT(store->keystrokesSaved(), 0);
}

} // namespace
} // namespace wf
