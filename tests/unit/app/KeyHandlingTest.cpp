#include "AppFixture.h"
#include "model/SnippetStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"
#include "support/SnippetOf.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace wf::testing {
namespace {

// The bar marks the caret, as in the text the simulated field returns.
const char* const kThankYouAfterExpansion = "hello Thank you for reaching out! |\n\nBest regards,\nYour Name";

std::string repeat(const std::string& symbol, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += symbol;
    }
    return result;
}

using test::snippet;

class KeyHandlingTest : public AppFixture {
protected:
    // The use count the snippets file holds right now, read by a second store.
    std::int64_t useCountInFile(const std::string& abbreviation)
    {
        if (controller) {
            // The controller's store writes on a thread of its own.
            controller->store().waitForWrites();
        }
        // The reader gets a queue and a clock of its own, so looking at the file cannot move the
        // time of the test or set off its pending work. It sees only what has reached the disk,
        // not what the controller's store still holds in memory.
        SimMainQueue queue;
        SimClock clock(queue, startMoment());
        SimSystemLog log;
        const auto reader = SnippetStore::create(queue, clock, log, folder.path());
        for (const auto& stored : reader->snippets()) {
            if (stored.abbreviation == abbreviation) {
                return stored.useCount;
            }
        }
        ADD_FAILURE() << "no snippet " << abbreviation << " in the file";
        return -1;
    }
};

TEST_F(KeyHandlingTest, TypedAbbreviationBecomesTheSampleTextWithTheCaretAtItsCursor)
{
    start();
    platform.keyboard.type("hello .ty");
    // The match alone changes nothing on the screen; the first backspace waits for the expansion
    // delay.
    EXPECT_EQ(platform.field.textWithCaret(), "hello .ty|");
    EXPECT_EQ(platform.keyPoster.transcript(), "");

    platform.mainQueue.advance(AppController::kExpansionDelaySeconds);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫");
    EXPECT_EQ(platform.field.textWithCaret(), "hello |");

    // The paste leaves the caret at the end of the text, so placing it takes a step of its own.
    platform.mainQueue.advance(Expander::kPasteDelaySeconds);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫ ⌘V");
    EXPECT_EQ(platform.field.textWithCaret(),
              "hello Thank you for reaching out! \n\nBest regards,\nYour Name|");

    platform.mainQueue.advance(Expander::kCursorDelaySeconds);
    // The text after the cursor mark has 25 characters: two line feeds, 13 for "Best regards,",
    // one more line feed and 9 for "Your Name".
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫ ⌘V " + repeat("←", 25));
    EXPECT_EQ(platform.field.textWithCaret(), kThankYouAfterExpansion);

    platform.keyboard.type("X");
    EXPECT_EQ(platform.field.textWithCaret(),
              "hello Thank you for reaching out! X|\n\nBest regards,\nYour Name");
}

TEST_F(KeyHandlingTest, ClipboardPlaceholderGetsTheTextCopiedBeforeTheExpansionStarts)
{
    startWith({snippet(".cb", "[{clipboard}]")});
    platform.pasteboard.copyText("first");
    platform.keyboard.type(".cb");
    // Shorter than the expansion delay, so the second copy arrives after the match but before the
    // clipboard is read.
    platform.mainQueue.advance(0.01);
    platform.pasteboard.copyText("second");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "[second]|");
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "second");
}

TEST_F(KeyHandlingTest, ClipboardHoldsOnlyTheSnippetWhilePastingAndEverythingFormerAfterwards)
{
    // Two items, one with two types and one with a zero byte, so that a restore keeping only plain
    // text or stopping at a zero would be noticed.
    const std::vector<PasteboardItem> former = {
        {{"text/plain", SimPasteboard::bytes("old")}, {"text/html", SimPasteboard::bytes("<b>old</b>")}},
        {{"image/png", Bytes{0x89, 'P', 'N', 'G', 0x00, 0xFF}}},
    };
    startWith({snippet(".x", "Xylophone")});
    platform.pasteboard.copy(former);
    platform.keyboard.type(".x");

    platform.mainQueue.advance(AppController::kExpansionDelaySeconds);
    // The empty second entry marks the content as transient next to the text itself.
    const std::vector<PasteboardItem> pasting = {
        {{kPlainTextType, SimPasteboard::bytes("Xylophone")}, {kTransientType, Bytes{}}}};
    EXPECT_EQ(platform.pasteboard.items(), pasting);
    // The three delays follow one another, so the restore falls due at their sum. One millisecond
    // earlier the snippet must still be there, even though it has already been pasted.
    platform.mainQueue.advance(Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds +
                               Expander::kRestoreDelaySeconds - 0.001);
    EXPECT_EQ(platform.pasteboard.items(), pasting);
    EXPECT_EQ(platform.field.textWithCaret(), "Xylophone|");

    platform.mainQueue.advance(0.001);
    EXPECT_EQ(platform.pasteboard.items(), former);
}

TEST_F(KeyHandlingTest, WhatAnotherProgramCopiesDuringTheExpansionStays)
{
    startWith({snippet(".x", "Xylophone")});
    platform.pasteboard.copyText("old");
    platform.keyboard.type(".x");
    // After the paste but before the restore. Putting the old content back then would destroy what
    // the other program copied.
    platform.mainQueue.advance(AppController::kExpansionDelaySeconds + Expander::kPasteDelaySeconds + 0.3);
    platform.pasteboard.copyText("theirs");
    platform.mainQueue.advance(2.0);
    const std::vector<PasteboardItem> theirs = {{{kPlainTextType, SimPasteboard::bytes("theirs")}}};
    EXPECT_EQ(platform.pasteboard.items(), theirs);
}

TEST_F(KeyHandlingTest, UseIsCountedAndWrittenToTheFileAfterTheSaveDelay)
{
    start();
    ASSERT_EQ(useCountInFile(".ty"), 0);
    platform.keyboard.type("hello .ty");
    platform.mainQueue.advance(AppController::kExpansionDelaySeconds);
    // The use counts from the start of the expansion, before anything is pasted.
    EXPECT_EQ(useCount(".ty"), 1);
    EXPECT_EQ(controller->store().totalExpansions(), 1);

    // The save delay runs from that count. One millisecond before its end the file must still hold
    // the old number.
    platform.mainQueue.advance(SnippetStore::kSaveDelaySeconds - 0.001);
    EXPECT_EQ(useCountInFile(".ty"), 0);
    platform.mainQueue.advance(0.001);
    EXPECT_EQ(useCountInFile(".ty"), 1);
}

TEST_F(KeyHandlingTest, SnippetChangedAfterTheMatchExpandsAsItWasMatched)
{
    startWith({snippet(".x", "before")});
    platform.keyboard.type(".x");
    // Replaced between the match and the start of the expansion. The content is fixed at the
    // match, unlike the clipboard text, which is read when the expansion starts.
    controller->store().setSnippets({snippet(".x", "after")});
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "before|");
}

// A moment at which the abbreviation is typed a second time, and whether that second typing
// counts.
struct BusyCase {
    const char* name;
    double secondsAfterExpansionStart;
    bool handled;
};

void PrintTo(const BusyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeysWhileBusyTest : public KeyHandlingTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(KeysWhileBusyTest, AreDroppedUntilTheCaretHasBeenPlaced)
{
    startWith({snippet(".x", "X")});
    platform.keyboard.type(".x");
    platform.mainQueue.advance(AppController::kExpansionDelaySeconds);
    // A separate step, so that the parameter counts from the start of the expansion and not from
    // the match.
    platform.mainQueue.advance(GetParam().secondsAfterExpansionStart);
    platform.keyboard.type(".x");
    platform.mainQueue.advance(2.0);
    // A dropped key never reaches the buffer, so the second typing adds nothing even after the
    // long wait. Keys count again once the caret is placed, although the clipboard is not restored
    // yet.
    EXPECT_EQ(useCount(".x"), GetParam().handled ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Timing, KeysWhileBusyTest,
                         ::testing::Values(BusyCase{"DuringThePaste", 0.05, false},
                                           BusyCase{"BeforeTheRestore", 0.3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyHandlingTest, KeyTypedBeforeTheExpansionStartsLandsInTheFreshBuffer)
{
    startWith({snippet(".x", "X")});
    platform.keyboard.type(".x");
    platform.mainQueue.advance(AppController::kExpansionDelaySeconds / 2);
    // Typed after the match but before the expansion starts. The buffer must be emptied at the
    // match: emptying it when the expansion starts would lose this character, and the "x" below
    // would complete nothing.
    platform.keyboard.type(".");
    platform.mainQueue.advance(1.0);
    platform.keyboard.type("x");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(useCount(".x"), 2);
}

TEST_F(KeyHandlingTest, PauseIgnoresKeysAndKeepsTheBuffer)
{
    startWith({snippet(".x", "X")});
    platform.keyboard.type(".");
    controller->setPaused(true);
    // The whole abbreviation, so it would fire if a paused key were handled at all.
    platform.keyboard.type(".x");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(useCount(".x"), 0);
    EXPECT_EQ(platform.keyPoster.transcript(), "");

    // The buffer still ends in "." from before the pause; the paused keys never reached it.
    controller->setPaused(false);
    platform.keyboard.type("x");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(useCount(".x"), 1);
}

TEST_F(KeyHandlingTest, MouseClickWhilePausedStillEmptiesTheBuffer)
{
    startWith({snippet(".x", "X")});
    platform.keyboard.type(".");
    controller->setPaused(true);
    // Unlike keys, a click is handled during a pause, because the caret may have moved and the "."
    // may no longer stand before it.
    platform.mouse.press();
    controller->setPaused(false);
    platform.keyboard.type("x");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(useCount(".x"), 0);
}

// Something that happens between the two characters of the abbreviation ".x", and whether the
// second one still completes it.
struct BetweenCase {
    const char* name;
    std::function<void(SimPlatform&)> between;
    bool fires;
};

void PrintTo(const BetweenCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyBetweenTest : public KeyHandlingTest, public ::testing::WithParamInterface<BetweenCase> {};

TEST_P(KeyBetweenTest, DecidesWhetherTheAbbreviationStillFires)
{
    startWith({snippet(".x", "X")});
    platform.keyboard.type(".");
    GetParam().between(platform);
    platform.keyboard.type("x");
    platform.mainQueue.advance(1.0);
    // The use count tells whether it fired, whatever the event in between did to the field.
    EXPECT_EQ(useCount(".x"), GetParam().fires ? 1 : 0);
}

// For keys that move the caret, leave the field or change text in a way the buffer cannot follow;
// each of them must prevent the match.
BetweenCase namedKey(const char* name, Key key)
{
    return {name, [key](SimPlatform& p) { p.keyboard.press(key); }, false};
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyBetweenTest,
    ::testing::Values(
        BetweenCase{"CommandV", [](SimPlatform& p) { p.keyboard.type("v", Modifier::command); }, false},
        BetweenCase{"ControlK", [](SimPlatform& p) { p.keyboard.type("k", Modifier::control); }, false},
        // Command wins over the key: the buffer is emptied, not shortened by one.
        BetweenCase{"TypoThenCommandBackspace",
                    [](SimPlatform& p) {
                        p.keyboard.type("y");
                        p.keyboard.press(Key::backspace, Modifier::command);
                    },
                    false},
        BetweenCase{"TypoThenBackspace",
                    [](SimPlatform& p) {
                        p.keyboard.type("y");
                        p.keyboard.press(Key::backspace);
                    },
                    true},
        namedKey("Return", Key::returnKey), namedKey("Tab", Key::tab), namedKey("Escape", Key::escape),
        namedKey("KeypadEnter", Key::keypadEnter), namedKey("Home", Key::home),
        namedKey("PageUp", Key::pageUp), namedKey("ForwardDelete", Key::forwardDelete),
        namedKey("End", Key::end), namedKey("PageDown", Key::pageDown), namedKey("Left", Key::leftArrow),
        namedKey("Right", Key::rightArrow), namedKey("Down", Key::downArrow), namedKey("Up", Key::upArrow),
        BetweenCase{"LineFeedText", [](SimPlatform& p) { p.keyboard.pressWithText(u"\n"); }, false},
        BetweenCase{"LeftMouse", [](SimPlatform& p) { p.mouse.press(EventType::leftMouseDown); }, false},
        BetweenCase{"RightMouse", [](SimPlatform& p) { p.mouse.press(EventType::rightMouseDown); }, false},
        BetweenCase{"OtherMouse", [](SimPlatform& p) { p.mouse.press(EventType::otherMouseDown); }, false},
        BetweenCase{"TextContextLost",
                    [](SimPlatform& p) {
                        InputEvent lost;
                        lost.type = EventType::textContextLost;
                        p.eventTaps.deliver(lost);
                    },
                    false},
        BetweenCase{"DeadKey", [](SimPlatform& p) { p.keyboard.pressWithText(u""); }, true},
        BetweenCase{"ShiftAlone", [](SimPlatform& p) { p.keyboard.pressWithText(u"", Modifier::shift); },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyHandlingTest, BackspaceRemovesTheLastTypedCharacter)
{
    start();
    platform.keyboard.type(".dq");
    // The buffer goes from ".dq" to ".d", and "ate" completes ".date". The five backspaces in the
    // transcript erase that abbreviation; the one pressed here is the user's and is not listed.
    platform.keyboard.press(Key::backspace);
    platform.keyboard.type("ate");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫⌫⌫ ⌘V");
    EXPECT_EQ(platform.field.textWithCaret(), "05 Mar 2024|");
}

TEST_F(KeyHandlingTest, ShiftedCapitalMatches)
{
    startWith({snippet(".X", "capital")});
    platform.keyboard.type(".");
    // Shift is part of typing a capital, so it must not empty the buffer as Command and Control
    // do.
    platform.keyboard.type("X", Modifier::shift);
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "capital|");
}

TEST_F(KeyHandlingTest, ErasesOneBackspacePerCharacterOfACombiningAbbreviation)
{
    // Written with a combining acute accent, typed precomposed.
    startWith({snippet("cafe\u0301", "coffee")});
    // The abbreviation has five code points and the typed word four, yet both read as the same
    // four characters. Matching must treat the two spellings as equal, and erasing must count
    // characters: a fifth backspace would eat the space before the word.
    platform.keyboard.type("I like caf\u00e9");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫⌫ ⌘V");
    EXPECT_EQ(platform.field.textWithCaret(), "I like coffee|");
}

TEST_F(KeyHandlingTest, ReadsAtMostEightUnitsOfAKeysText)
{
    startWith({snippet(".h", "H")});
    // Nine units in one key press. The first eight, "1234567.", reach the buffer and the "h" is
    // cut off, so nothing fires until an "h" is typed on its own.
    platform.keyboard.pressWithText(u"1234567.h");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(useCount(".h"), 0);
    platform.keyboard.type("h");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(useCount(".h"), 1);
}

} // namespace
} // namespace wf::testing
