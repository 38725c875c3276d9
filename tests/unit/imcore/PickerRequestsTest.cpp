/*
 * Drives PickerRequests through whole request cycles and checks what each step lets through. A
 * cycle starts with open or openForm, which hands out an id; chosen accepts content under that id,
 * and take or takeFilledIn hands it over once. In between, askedFrom records what the asking field
 * showed and askingFieldGone starts a wait, during which returned judges whether a given field is
 * the asker come back. The fixture supplies clipboard and clock as plain members, so a test moves
 * time or changes the clipboard by assignment.
 */
#include "imcore/PickerRequests.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace wf::im {
namespace {

using namespace std::chrono;

const Uuid kId = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");

// Builds a field whose caret sits between the two arguments with nothing selected, since cursor
// and anchor are equal. The caret offset is a byte count, so samples should stay ASCII, where
// bytes and characters agree.
FieldState fieldShowing(std::string before, std::string after = {})
{
    FieldState field;
    field.hasSurroundingText = true;
    // The size has to be read before the next statement moves the string away.
    field.cursor = field.anchor = static_cast<std::uint32_t>(before.size());
    field.surroundingText = std::move(before) + std::move(after);
    return field;
}

class PickerRequestsTest : public testing::Test {
protected:
    // The lambdas given to requests read these two members through this at each call, so an
    // assignment in a test shows at the next expansion. They are declared ahead of requests so
    // that they are initialised before it and destroyed after it.
    std::optional<std::string> clipboard = "copied";
    system_clock::time_point now = sys_days{year{2024} / March / 5} + hours{12};
    PickerRequests requests{"fcitx5-42",
                            ExpansionSources{[this] { return clipboard; }, [this] { return now; }}};
};

TEST_F(PickerRequestsTest, TheAnswerToTheOpenRequestIsCommittedOnceTheFieldHasTheFocus)
{
    const std::string id = requests.open();
    EXPECT_EQ(id, "fcitx5-42-1");
    ASSERT_TRUE(requests.chosen(id, kId, "[{clipboard}{cursor}] {year}"));
    // Without the focus nothing is handed over, but the answer is kept: the later take(true) still
    // gets it.
    EXPECT_EQ(requests.take(false), std::nullopt);

    // Changed after the choice was accepted and before it is taken; the result holds "later", so
    // placeholders are expanded in take and not in chosen.
    clipboard = "later";
    const auto plan = requests.take(true);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->commitText, "[later] 2024");
    // Six characters follow the {cursor} mark once expanded, "] 2024", so the caret has to go six
    // steps left from the end of the text.
    EXPECT_EQ(plan->leftKeys, 6);
    // A picker choice replaces no typed abbreviation, so there is nothing to delete before the
    // commit.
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
    // This id has the same number as the second request and differs only in its prefix, so the
    // match has to cover the whole id.
    EXPECT_FALSE(requests.chosen("ibus-42-2", kId, "someone else's"));
    EXPECT_EQ(requests.take(true), std::nullopt);
    EXPECT_TRUE(requests.chosen(second, kId, "new"));
    // An accepted answer uses up the id. The repeat is refused and does not overwrite the first
    // content, as the take below shows.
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
    // The first drop hit a request still unanswered; this one comes after the answer was accepted
    // and has to discard that too.
    requests.drop();
    EXPECT_EQ(requests.take(true), std::nullopt);
}

TEST_F(PickerRequestsTest, AChoiceForAnyFieldReplacesTheOpenRequest)
{
    const std::string id = requests.open();
    // Needs no id. It closes the open request, so the picker's late answer is refused and cannot
    // replace "menu".
    requests.chosenForAnyField(kId, "menu");
    EXPECT_TRUE(requests.forAnyField());
    EXPECT_FALSE(requests.chosen(id, kId, "late"));
    EXPECT_EQ(requests.take(true)->commitText, "menu");
    EXPECT_FALSE(requests.forAnyField());

    requests.chosenForAnyField(kId, "menu");
    // Opening a request discards the choice for any field that was still waiting to be taken.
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
    // A key without a modifier gives no shortcut, and the one set before does not stay in force.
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
    // The abbreviation comes from the snippet passed to openForm and the content from the answer,
    // so the caller has both what to replace and what to insert.
    EXPECT_EQ(filled->abbreviation, ".dear");
    EXPECT_EQ(filled->content, "Dear Sam,");
    EXPECT_EQ(filled->id, kId);
    EXPECT_EQ(requests.takeFilledIn(true), std::nullopt);

    const std::string calledOff = requests.openForm(typed);
    // A foreign id closes nothing: the form is still open for the next line to call off.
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

// KWin replaces a field's context at each focus change: the field that asked comes back in a new
// one and is known again only by what it shows.
TEST_F(PickerRequestsTest, AFieldComingBackInANewContextGetsTheAnswerOnlyWhenPlainlyTheOneThatAsked)
{
    const Snippet typed{kId, ".sig", {}, "Regards, {input:Who}", true, 0};
    FieldState noText;
    FieldState secret = fieldShowing("x .sig");
    secret.secret = true;
    FieldState selection = fieldShowing("x .sig");
    // The cursor stays at 6, so the selection covers all of "x .sig" although the abbreviation
    // still ends at the cursor.
    selection.anchor = 0;
    const FieldState asker = fieldShowing("Dear Bob, ", "\nBest");
    FieldState asked = asker;
    // Same text as the asker, with the caret moved from 10 to 2.
    asked.cursor = asked.anchor = 2;
    // The flag form selects the rule under test. A form's field is known by the abbreviation
    // standing right before the caret, so text added after it, or an asker that showed no text,
    // does no harm. A picker's field has no such mark and must show the same text and caret as
    // when it asked.
    struct Case {
        const char* what;
        bool form;
        FieldState askedFrom;
        FieldState comingBack;
        bool recognised;
    };
    const Case cases[] = {
        {"the form's field still ends with the abbreviation", true, fieldShowing("x .sig"),
         fieldShowing("x .sig", " more"), true},
        {"the form's field was a terminal's, back with its text", true, noText, fieldShowing("$ .sig"), true},
        {"another field", true, fieldShowing("x .sig"), fieldShowing("x .si"), false},
        {"a field that reports no text", true, fieldShowing("x .sig"), noText, false},
        {"a secret field", true, fieldShowing("x .sig"), secret, false},
        {"a selection open", true, fieldShowing("x .sig"), selection, false},
        {"the picker's field, same text and caret", false, asker, asker, true},
        {"the picker's field, same text and caret, empty", false, fieldShowing(""), fieldShowing(""), true},
        {"other text", false, asker, fieldShowing("Dear Bo, ", "\nBest"), false},
        {"the same text, the caret elsewhere", false, asker, asked, false},
        {"the asker showed no text", false, noText, noText, false},
        {"the asker showed no text, the new one some", false, noText, fieldShowing(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = c.form ? requests.openForm(typed) : requests.open();
        requests.askedFrom(c.askedFrom);
        ASSERT_TRUE(requests.chosen(id, kId, "Regards, Kim"));
        EXPECT_FALSE(requests.awaitsReturn());
        // As long as the asking field is not reported gone there is no wait, so even a matching
        // field is not taken for a returning one.
        EXPECT_FALSE(requests.returned(c.comingBack));
        requests.askingFieldGone();
        EXPECT_TRUE(requests.awaitsReturn());
        EXPECT_EQ(requests.returned(c.comingBack), c.recognised);
        if (c.form) {
            // Asking returned does not use up the answer, whatever it said. Taking it here ends
            // the wait and leaves the shared requests object clean for the next case.
            EXPECT_EQ(requests.takeFilledIn(true)->content, "Regards, Kim");
        } else {
            EXPECT_EQ(requests.take(true)->commitText, "Regards, Kim");
        }
        EXPECT_FALSE(requests.awaitsReturn());
    }
}

TEST_F(PickerRequestsTest, AFieldShowingOtherTextThanTheAskerIsAnotherField)
{
    const FieldState asker = fieldShowing("Dear Bob, ", "\nBest");
    FieldState caretMoved = asker;
    caretMoved.cursor = caretMoved.anchor = 0;
    FieldState noText;
    // This is not the opposite of returned: a field without text is neither recognised as the
    // asker nor called another one. Only text that differs from what the asker showed, or a moved
    // caret, counts as evidence.
    struct Case {
        const char* what;
        FieldState askedFrom;
        FieldState now;
        bool another;
    };
    const Case cases[] = {
        {"the same text and caret", asker, asker, false},
        {"other text", asker, fieldShowing("cur"), true},
        {"the caret elsewhere", asker, caretMoved, true},
        {"no text now: nothing says so", asker, noText, false},
        {"neither shows text", noText, noText, false},
        {"text where the asker showed none", noText, fieldShowing(""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        requests.open();
        requests.askedFrom(c.askedFrom);
        EXPECT_EQ(requests.showsAnotherField(c.now), c.another);
    }
}

TEST_F(PickerRequestsTest, TheWaitForTheFieldToComeBackIsShortAndCountsFromTheAnswer)
{
    const FieldState field = fieldShowing("Dear Bob, ");
    // The asker's context goes as the picker opens; the user takes a while to choose.
    const std::string id = requests.open();
    requests.askedFrom(field);
    requests.askingFieldGone();
    // The field is gone but there is no answer to deliver yet, so nothing waits and nothing can
    // expire.
    EXPECT_FALSE(requests.awaitsReturn());
    EXPECT_FALSE(requests.expire());
    now += minutes{2};
    ASSERT_TRUE(requests.chosen(id, kId, "chosen"));
    // The window includes its last millisecond. Had it run from the field's going, the two minutes
    // of choosing would already have put this moment past it.
    now += milliseconds{PickerRequests::kReturnWindowMilliseconds};
    EXPECT_TRUE(requests.returned(field));
    now += milliseconds{1};
    EXPECT_FALSE(requests.returned(field));
    // Reports true when it discards a waiting answer; the second call below finds none and returns
    // false.
    EXPECT_TRUE(requests.expire());
    EXPECT_FALSE(requests.awaitsReturn());
    EXPECT_EQ(requests.take(true), std::nullopt);
    EXPECT_FALSE(requests.expire());

    // An answer kept for a field whose context goes afterwards waits from then on.
    const std::string kept = requests.open();
    requests.askedFrom(field);
    ASSERT_TRUE(requests.chosen(kept, kId, "kept"));
    now += minutes{1};
    requests.askingFieldGone();
    // One millisecond short of the window, measured from the field's going. The minute between
    // answer and going does not count, so the wait starts at whichever came later.
    now += milliseconds{PickerRequests::kReturnWindowMilliseconds - 1};
    EXPECT_TRUE(requests.returned(field));

    // A choice for any field waits for no field in particular.
    requests.chosenForAnyField(kId, "menu");
    requests.askingFieldGone();
    EXPECT_FALSE(requests.awaitsReturn());
    EXPECT_FALSE(requests.returned(field));
    EXPECT_FALSE(requests.expire());
    EXPECT_EQ(requests.take(true)->commitText, "menu");

    // A new request starts afresh: its field's context may go before the answer, or stay.
    const std::string next = requests.open();
    requests.askedFrom(field);
    requests.askingFieldGone();
    ASSERT_TRUE(requests.chosen(next, kId, "next"));
    EXPECT_TRUE(requests.awaitsReturn());
    EXPECT_TRUE(requests.returned(field));
    // Opening again forgets both the untaken answer and that the previous asker had gone, so the
    // next answer waits for no return.
    const std::string last = requests.open();
    requests.askedFrom(field);
    ASSERT_TRUE(requests.chosen(last, kId, "last"));
    EXPECT_FALSE(requests.awaitsReturn());
}

} // namespace
} // namespace wf::im
