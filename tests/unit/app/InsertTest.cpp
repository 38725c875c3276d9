#include "AppFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace wf::testing {
namespace {

using InsertTest = AppFixture;

TEST_F(InsertTest, AChosenSnippetIsPastedWithNothingErasedAndCountedAsAUse)
{
    // Disabled on purpose: that only stops the abbreviation from firing, not a direct choice.
    startWith(
        {Snippet{.abbreviation = ".x", .label = "", .content = "[{clipboard}{cursor}]", .enabled = false}});
    platform.pasteboard.copyText("old");
    platform.keyboard.type("ab");
    ASSERT_TRUE(controller->insert(idOf(".x")));
    // Refused because the first insertion is still under way; the use count below stays at 1.
    EXPECT_FALSE(controller->insert(idOf(".x")));
    platform.mainQueue.advance(Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds);
    // No backspace comes before the paste, and a single step left puts the caret before the
    // closing bracket.
    EXPECT_EQ(platform.keyPoster.transcript(), "⌘V ←");
    EXPECT_EQ(platform.field.textWithCaret(), "ab[old|]");
    EXPECT_EQ(useCount(".x"), 1);
    platform.mainQueue.advance(Expander::kRestoreDelaySeconds);
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "old");
    EXPECT_TRUE(controller->insert(idOf(".x")));
}

TEST_F(InsertTest, WhatWasTypedBeforeDoesNotCompleteAnAbbreviationAfterwards)
{
    startWith({Snippet{.abbreviation = ".ty", .label = "", .content = "Thanks"},
               Snippet{.abbreviation = ".x", .label = "", .content = "X"}});
    platform.keyboard.type(".t");
    ASSERT_TRUE(controller->insert(idOf(".x")));
    platform.mainQueue.advance(1.0);
    // If the ".t" were still in the buffer, this key would complete ".ty".
    platform.keyboard.type("y");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), ".tXy|");
    EXPECT_EQ(useCount(".ty"), 0);
}

TEST_F(InsertTest, ASnippetRemovedMeanwhileInsertsNothing)
{
    startWith({Snippet{.abbreviation = ".x", .label = "", .content = "x"}});
    const Uuid id = idOf(".x");
    // The id is still valid as a value but no longer names a snippet in the store.
    controller->store().remove(id);
    EXPECT_FALSE(controller->insert(id));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.keyPoster.transcript(), "");
}

} // namespace
} // namespace wf::testing
