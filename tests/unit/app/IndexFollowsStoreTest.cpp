#include "AppFixture.h"
#include "model/SnippetStore.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace wf::testing {
namespace {

Snippet snippet(std::string abbreviation, std::string content)
{
    Snippet made;
    made.abbreviation = std::move(abbreviation);
    made.content = std::move(content);
    return made;
}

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
    c.edit(controller->store());
    platform.keyboard.type(c.typed);
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "x" + c.expected + "|");
}

INSTANTIATE_TEST_SUITE_P(
    Store, IndexFollowsStoreTest,
    ::testing::Values(
        StoreEditCase{"NewAbbreviationFires",
                      [](SnippetStore& store) {
                          Snippet edited = byAbbreviation(store, ".b");
                          edited.abbreviation = ".bb";
                          store.replaceSnippet(edited);
                      },
                      " .bb", " beta"},
        StoreEditCase{"OldAbbreviationNoLongerFires",
                      [](SnippetStore& store) {
                          Snippet edited = byAbbreviation(store, ".b");
                          edited.abbreviation = ".bb";
                          store.replaceSnippet(edited);
                      },
                      " .b", " .b"},
        StoreEditCase{"DisabledDoesNotFire",
                      [](SnippetStore& store) {
                          Snippet edited = byAbbreviation(store, ".c");
                          edited.enabled = false;
                          store.replaceSnippet(edited);
                      },
                      " .c", " .c"},
        StoreEditCase{"EditedContentIsWhatExpands",
                      [](SnippetStore& store) {
                          Snippet edited = byAbbreviation(store, ".c");
                          edited.content = "delta";
                          store.replaceSnippet(edited);
                      },
                      " .c", " delta"},
        StoreEditCase{"LaterSnippetsMoveUpAfterADelete",
                      [](SnippetStore& store) { store.remove(byAbbreviation(store, ".a").id); }, " .a.c",
                      " .agamma"},
        StoreEditCase{"NewSnippetFires",
                      [](SnippetStore& store) {
                          Snippet created = store.addNew();
                          created.content = "fresh";
                          store.replaceSnippet(created);
                      },
                      " .new1", " fresh"},
        StoreEditCase{"ImportedSnippetFires",
                      [](SnippetStore& store) {
                          store.merge({snippet(".b", "merged"), snippet(".d", "imported")});
                      },
                      " .d", " imported"},
        StoreEditCase{"ImportedContentIsWhatExpands",
                      [](SnippetStore& store) {
                          store.merge({snippet(".b", "merged"), snippet(".d", "imported")});
                      },
                      " .b", " merged"},
        StoreEditCase{"ReplacedListIsWhatMatches",
                      [](SnippetStore& store) { store.setSnippets({snippet(".z", "zeta")}); }, " .a.z",
                      " .azeta"}),
    [](const auto& info) { return info.param.name; });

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

    platform.keyboard.type(" z" + letters(120));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "x long z" + letters(120) + "|");

    Snippet longer = controller->store().snippets().front();
    longer.abbreviation = letters(300);
    controller->store().replaceSnippet(longer);
    platform.keyboard.type(" " + letters(300));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "x long z" + letters(120) + " long|");
}

} // namespace
} // namespace wf::testing
