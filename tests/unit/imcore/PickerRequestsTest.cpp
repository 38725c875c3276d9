#include "imcore/PickerRequests.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace wf::im {
namespace {

using namespace std::chrono;

const Uuid kId = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");

class PickerRequestsTest : public testing::Test {
protected:
    std::optional<std::string> clipboard = "copied";
    PickerRequests requests{"fcitx5-42",
                            ExpansionSources{[this] { return clipboard; },
                                             [] { return sys_days{year{2024} / March / 5} + hours{12}; }}};
};

TEST_F(PickerRequestsTest, TheAnswerToTheOpenRequestIsCommittedOnceTheFieldHasTheFocus)
{
    const std::string id = requests.open();
    EXPECT_EQ(id, "fcitx5-42-1");
    ASSERT_TRUE(requests.chosen(id, kId, "[{clipboard}{cursor}] {year}"));
    EXPECT_EQ(requests.take(false), std::nullopt);

    clipboard = "later";
    const auto plan = requests.take(true);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->commitText, "[later] 2024");
    EXPECT_EQ(plan->leftKeys, 6);
    EXPECT_EQ(plan->deleteScalars, 0);
    EXPECT_EQ(plan->deleteCharacters, 0);
    EXPECT_EQ(plan->snippetId, kId);
    // Once only.
    EXPECT_EQ(requests.take(true), std::nullopt);
}

TEST_F(PickerRequestsTest, OnlyTheLatestOpenRequestIsAnswered)
{
    const std::string first = requests.open();
    const std::string second = requests.open();
    EXPECT_NE(first, second);
    EXPECT_FALSE(requests.chosen(first, kId, "old"));
    EXPECT_FALSE(requests.chosen("ibus-42-2", kId, "someone else's"));
    EXPECT_EQ(requests.take(true), std::nullopt);
    EXPECT_TRUE(requests.chosen(second, kId, "new"));
    EXPECT_FALSE(requests.chosen(second, kId, "twice"));
    EXPECT_EQ(requests.take(true)->commitText, "new");
}

TEST_F(PickerRequestsTest, ADroppedRequestInsertsNothing)
{
    const std::string id = requests.open();
    requests.drop();
    EXPECT_FALSE(requests.chosen(id, kId, "x"));
    const std::string again = requests.open();
    ASSERT_TRUE(requests.chosen(again, kId, "x"));
    requests.drop();
    EXPECT_EQ(requests.take(true), std::nullopt);
}

TEST_F(PickerRequestsTest, AChoiceForAnyFieldReplacesTheOpenRequest)
{
    const std::string id = requests.open();
    requests.chosenForAnyField(kId, "menu");
    EXPECT_TRUE(requests.forAnyField());
    EXPECT_FALSE(requests.chosen(id, kId, "late"));
    EXPECT_EQ(requests.take(true)->commitText, "menu");
    EXPECT_FALSE(requests.forAnyField());

    requests.chosenForAnyField(kId, "menu");
    const std::string again = requests.open();
    EXPECT_FALSE(requests.forAnyField());
    ASSERT_TRUE(requests.chosen(again, kId, "asked"));
    EXPECT_FALSE(requests.forAnyField());
    EXPECT_EQ(requests.take(true)->commitText, "asked");
}

TEST_F(PickerRequestsTest, TheShortcutFollowsTheApp)
{
    EXPECT_EQ(requests.shortcut(), std::nullopt);
    requests.setShortcut("Ctrl+Alt+Space");
    ASSERT_TRUE(requests.shortcut().has_value());
    EXPECT_EQ(requests.shortcut()->keysymName, "space");
    requests.setShortcut("Space");
    EXPECT_EQ(requests.shortcut(), std::nullopt);
    requests.setShortcut("Meta+K");
    requests.setShortcut("");
    EXPECT_EQ(requests.shortcut(), std::nullopt);
}

TEST_F(PickerRequestsTest, AFilledInFormWaitsForItsFieldAndACalledOffOneInsertsNothing)
{
    Snippet typed{kId, ".dear", {}, "Dear {input:Name},", true, 0};
    const std::string id = requests.openForm(typed);
    ASSERT_TRUE(requests.chosen(id, kId, "Dear Sam,"));
    EXPECT_TRUE(requests.answersForm());
    // Not a picker choice: nothing goes in without the abbreviation being replaced.
    EXPECT_EQ(requests.take(true), std::nullopt);
    // The form still has the focus.
    EXPECT_EQ(requests.takeFilledIn(false), std::nullopt);
    const auto filled = requests.takeFilledIn(true);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->abbreviation, ".dear");
    EXPECT_EQ(filled->content, "Dear Sam,");
    EXPECT_EQ(filled->id, kId);
    EXPECT_EQ(requests.takeFilledIn(true), std::nullopt);

    const std::string calledOff = requests.openForm(typed);
    EXPECT_FALSE(requests.closed("ibus-42-9"));
    EXPECT_TRUE(requests.closed(calledOff));
    EXPECT_FALSE(requests.chosen(calledOff, kId, "late"));
    EXPECT_EQ(requests.takeFilledIn(true), std::nullopt);
    EXPECT_EQ(requests.take(true), std::nullopt);

    // A picker request after a form is a picker request again.
    const std::string picked = requests.open();
    ASSERT_TRUE(requests.chosen(picked, kId, "chosen"));
    EXPECT_FALSE(requests.answersForm());
    EXPECT_EQ(requests.take(true)->commitText, "chosen");
}

} // namespace
} // namespace wf::im
