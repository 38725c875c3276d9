/*
 * Checks that the matcher's index always agrees with the snippet store, whichever store operation
 * changed it. A test starts the controller with a known list, edits the store directly, types on
 * the simulated keyboard and compares the field after the expansion had time to finish. The
 * parameterised cases cover one kind of change each; the other tests cover changes made while a
 * long list is still being indexed, and abbreviations longer than the default key buffer.
 */
#include "AppFixture.h"
#include "model/SnippetStore.h"
#include "support/SnippetOf.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace wf::testing {
namespace {

using test::snippet;

// Returns a copy, so a caller's edits reach the store only through replaceSnippet. When nothing
// matches, the test is marked as failed and a default snippet comes back.
Snippet byAbbreviation(SnippetStore& store, const std::string& abbreviation)
{
    for (const Snippet& s : store.snippets()) {
        if (s.abbreviation == abbreviation) {
            return s;
        }
    }
    ADD_FAILURE() << "no snippet " << abbreviation;
    return {};
}

// Saves the snippet with that abbreviation after the change.
std::function<void(SnippetStore&)> editing(std::string abbreviation, std::function<void(Snippet&)> change)
{
    // The function runs long after this call has returned, when its test case does, so it owns
    // both captured values. The snippet is looked up at that time as well, because the store does
    // not exist yet when the cases are built.
    return [abbreviation = std::move(abbreviation), change = std::move(change)](SnippetStore& store) {
        Snippet edited = byAbbreviation(store, abbreviation);
        change(edited);
        store.replaceSnippet(edited);
    };
}

// An import that changes ".b" and brings ".d".
void importTwo(SnippetStore& store)
{
    // The merge goes by abbreviation: ".b" is in the starting list and gets the new content, while
    // ".d" is not and is added.
    store.merge({snippet(".b", "merged"), snippet(".d", "imported")});
}

// One change to the store, the keys typed after it and the text they must leave. The expected text
// leaves out the "x" typed beforehand and the caret mark, which the test adds.
struct StoreEditCase {
    const char* name;
    std::function<void(SnippetStore&)> edit;
    std::string typed;
    std::string expected;
};

void PrintTo(const StoreEditCase& c, std::ostream* os)
{
    *os << c.name;
}

class IndexFollowsStoreTest : public AppFixture, public ::testing::WithParamInterface<StoreEditCase> {};

// Each change reaches the matcher before the next key, whatever the store was asked to do.
TEST_P(IndexFollowsStoreTest, TheNextKeySeesTheChange)
{
    const auto& c = GetParam();
    startWith({snippet(".a", "alpha"), snippet(".b", "beta"), snippet(".c", "gamma")});
    // A key first, so the index is in use before the change.
    platform.keyboard.type("x");
    // No simulated time passes between the change and the next key, so an index brought up to date
    // by a timer alone would fail here.
    c.edit(controller->store());
    platform.keyboard.type(c.typed);
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "x" + c.expected + "|");
}

// In the delete case ".c" moves from the third place to the second. An index still holding the old
// places would find the wrong snippet or none, while the typed ".a" has to stay because its
// snippet is gone.
INSTANTIATE_TEST_SUITE_P(
    Store, IndexFollowsStoreTest,
    ::testing::Values(StoreEditCase{"NewAbbreviationFires",
                                    editing(".b", [](Snippet& s) { s.abbreviation = ".bb"; }), " .bb",
                                    " beta"},
                      StoreEditCase{"OldAbbreviationNoLongerFires",
                                    editing(".b", [](Snippet& s) { s.abbreviation = ".bb"; }), " .b", " .b"},
                      StoreEditCase{"DisabledDoesNotFire",
                                    editing(".c", [](Snippet& s) { s.enabled = false; }), " .c", " .c"},
                      StoreEditCase{"EditedContentIsWhatExpands",
                                    editing(".c", [](Snippet& s) { s.content = "delta"; }), " .c", " delta"},
                      StoreEditCase{"LaterSnippetsMoveUpAfterADelete",
                                    [](SnippetStore& store) { store.remove(byAbbreviation(store, ".a").id); },
                                    " .a.c", " .agamma"},
                      StoreEditCase{"NewSnippetFires",
                                    [](SnippetStore& store) {
                                        // The new snippet comes with an abbreviation of its own,
                                        // ".new1" in this list, and the edit changes only its
                                        // content.
                                        Snippet created = store.addNew();
                                        created.content = "fresh";
                                        store.replaceSnippet(created);
                                    },
                                    " .new1", " fresh"},
                      StoreEditCase{"ImportedSnippetFires", importTwo, " .d", " imported"},
                      StoreEditCase{"ImportedContentIsWhatExpands", importTwo, " .b", " merged"},
                      StoreEditCase{"ReplacedListIsWhatMatches",
                                    [](SnippetStore& store) { store.setSnippets({snippet(".z", "zeta")}); },
                                    " .a.z", " .azeta"}),
    [](const auto& info) { return info.param.name; });

// A long list is indexed in steps after start; what changes meanwhile, in the part already
// indexed or in the part still to come, is matched as it now stands, and a key typed before the
// last step is matched against the whole list.
TEST_F(AppFixture, ChangesWhileIndexingAreKept)
{
    // ".s<n>;": none is the beginning of another.
    const auto name = [](const char* prefix, std::size_t n) { return prefix + std::to_string(n) + ";"; };
    // Entry 10 is ".s10;" and expands to "c10;". Without the semicolon, ".s1" would already fire
    // halfway through ".s10".
    std::vector<Snippet> list;
    for (std::size_t i = 0; i < 3 * AppController::kSnippetsPerIndexStep; ++i) {
        list.push_back(snippet(name(".s", i), name("c", i)));
    }
    startWith(list);
    platform.mainQueue.advance(AppController::kIndexStepDelaySeconds);

    SnippetStore& store = controller->store();
    // The first entry of the third step, which is still to be indexed when the edits are made.
    // Entries 10, 20 and 30 stand for the part already done, which holds as long as a step takes
    // more than 30 snippets.
    const std::size_t later = 2 * AppController::kSnippetsPerIndexStep;
    const std::size_t lastOne = 3 * AppController::kSnippetsPerIndexStep - 1;
    for (const std::size_t renamed : {std::size_t{10}, later}) {
        Snippet edited = byAbbreviation(store, name(".s", renamed));
        edited.abbreviation = name(".r", renamed);
        store.replaceSnippet(edited);
    }
    store.remove(byAbbreviation(store, name(".s", 20)).id);
    store.remove(byAbbreviation(store, name(".s", later + 1)).id);
    Snippet disabled = byAbbreviation(store, name(".s", 30));
    disabled.enabled = false;
    store.replaceSnippet(disabled);
    store.merge({snippet(".added", "added")});

    // The order counts: the first text belongs to the last step and is typed before any more time
    // has passed, so it meets an unfinished index. The one-second advance after it lets the
    // remaining steps run. Renamed, removed and disabled snippets must leave their old
    // abbreviation as typed.
    const std::vector<std::pair<std::string, std::string>> typedAndShown = {
        {" " + name(".r", later), " " + name("c", later)},
        {" " + name(".r", 10), " " + name("c", 10)},
        {" " + name(".s", 10), " " + name(".s", 10)},
        {" " + name(".s", 20), " " + name(".s", 20)},
        {" " + name(".s", later + 1), " " + name(".s", later + 1)},
        {" " + name(".s", 30), " " + name(".s", 30)},
        {" .added", " added"},
        {" " + name(".s", lastOne), " " + name("c", lastOne)},
    };
    std::string expected;
    for (const auto& [typed, shown] : typedAndShown) {
        platform.keyboard.type(typed);
        platform.mainQueue.advance(1.0);
        expected += shown;
        // Stops at the first mismatch, because the field keeps growing and every later comparison
        // would fail with it.
        ASSERT_EQ(platform.field.textWithCaret(), expected + "|") << typed;
    }
}

// Runs through the alphabet again and again, so 120 letters end in "p", and the shorter texts are
// beginnings of the longer ones.
std::string letters(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

// The buffer grows with the longest enabled abbreviation, and the character before it still
// decides the word boundary.
TEST_F(AppFixture, AbbreviationsLongerThanTheDefaultBufferFire)
{
    startWith({snippet(letters(120), "long")});
    platform.keyboard.type("x " + letters(120));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "x long|");

    // The "z" right before the abbreviation makes it part of a longer word, so it must not fire. A
    // buffer of exactly 120 characters would have lost the "z" and fired.
    platform.keyboard.type(" z" + letters(120));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "x long z" + letters(120) + "|");

    Snippet longer = controller->store().snippets().front();
    // The buffer has to grow again while the program runs. The first 120 letters typed below equal
    // the old abbreviation, which must no longer fire.
    longer.abbreviation = letters(300);
    controller->store().replaceSnippet(longer);
    platform.keyboard.type(" " + letters(300));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "x long z" + letters(120) + " long|");
}

} // namespace
} // namespace wf::testing
