#include "AppFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace wf::testing {
namespace {

class FillInTest : public AppFixture {
protected:
    void startAsking(std::vector<Snippet> snippets)
    {
        startWith(std::move(snippets));
        controller->setFillInHandler([this](FillInRequest request) { asked = std::move(request); });
    }

    std::optional<FillInRequest> asked;
};

TEST_F(FillInTest, ATypedSnippetWithFieldsAsksFirstAndErasesOnlyWhenFilledIn)
{
    startAsking({Snippet{.abbreviation = ".hi", .label = "", .content = "Hello {input:Name=Sam}!{cursor}"}});
    platform.keyboard.type("x .hi");
    platform.mainQueue.advance(1.0);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->deleting, 3);
    EXPECT_EQ(asked->form.fields().size(), 1U);
    EXPECT_EQ(platform.keyPoster.transcript(), "");
    EXPECT_EQ(platform.field.textWithCaret(), "x .hi|");
    EXPECT_EQ(useCount(".hi"), 0);

    ASSERT_TRUE(controller->insertFilled(*asked, FieldValues{{{"Name", "Ann"}}, {}}));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫ ⌘V");
    EXPECT_EQ(platform.field.textWithCaret(), "x Hello Ann!|");
    EXPECT_EQ(useCount(".hi"), 1);
}

TEST_F(FillInTest, AChosenSnippetWithFieldsAsksWithNothingToErase)
{
    startAsking({Snippet{.abbreviation = ".hi", .label = "", .content = "{choice:Size=S|M}"}});
    ASSERT_TRUE(controller->insert(idOf(".hi")));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->deleting, 0);
    ASSERT_TRUE(controller->insertFilled(*asked, {}));
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "S|");
}

TEST_F(FillInTest, OtherSnippetsArePutInWithoutAskingAndAMissingOneIsLogged)
{
    startAsking(
        {Snippet{.abbreviation = ".sig", .label = "", .content = "Best, {clipboard}"},
         Snippet{.abbreviation = ".ty", .label = "", .content = "Thanks! {snippet:.sig}{snippet:.gone}"}});
    platform.pasteboard.copyText("Kim");
    platform.keyboard.type(".ty");
    platform.mainQueue.advance(1.0);
    EXPECT_FALSE(asked);
    EXPECT_EQ(platform.field.textWithCaret(), "Thanks! Best, Kim|");
    ASSERT_EQ(platform.systemLog.lines().size(), 1U);
    EXPECT_NE(platform.systemLog.lines().front().find("{snippet:.gone}"), std::string::npos)
        << platform.systemLog.lines().front();
}

} // namespace
} // namespace wf::testing
