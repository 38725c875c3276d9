#include "engine/Expander.h"

#include "engine/SyntheticMarker.h"
#include "platform/sim/SimPlatform.h"
#include "support/TypingSchedule.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wf {
namespace {

// From run to the restore, in seconds.
constexpr double kWholeRunSeconds =
    Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds + Expander::kRestoreDelaySeconds;

class ExpanderTest : public ::testing::Test {
protected:
    SimPlatform platform;
    std::shared_ptr<Expander> expander = Expander::create(platform.keyPoster, platform.pasteboard,
                                                          platform.pasteChords, platform.expansionSchedule);
};

// Follows one run through all its stages. Before each deadline the queue stops one millisecond
// short to show that the step has not happened yet, then moves the last millisecond to show that
// it has. The delays add up: each counts from the step before it, not from the call of run.
TEST_F(ExpanderTest, ErasesPastesMovesTheCaretAndGivesTheClipboardBackOnSchedule)
{
    // Seven characters, of which the run erases the last four, so "hi " with its space must
    // remain.
    platform.field.setText("hi .sig");
    platform.pasteboard.copyText("mine");
    // Copied by value, because the run replaces what the clipboard holds and the old items are
    // compared at the end.
    const std::vector<PasteboardItem> former = platform.pasteboard.items();

    // The 4 is the length of ".sig". The 3 is how many characters the caret ends up from the end
    // of the text, which puts it right before "Ana".
    expander->run(4, RenderedSnippet{"Kind regards, Ana", 3});
    EXPECT_TRUE(expander->isBusy());
    // The queue has not moved yet, so the erasing and the taking of the clipboard both belong to
    // the synchronous part of run.
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫⌫");
    EXPECT_EQ(platform.field.textWithCaret(), "hi |");
    // The items are compared whole: the snippet must be one item with its text and an empty
    // transient entry beside it, and any further type would fail the test.
    const std::vector<PasteboardItem> pasting = {
        {{kPlainTextType, SimPasteboard::bytes("Kind regards, Ana")}, {kTransientType, Bytes{}}}};
    EXPECT_EQ(platform.pasteboard.items(), pasting);

    platform.mainQueue.advance(Expander::kPasteDelaySeconds - 0.001);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫⌫");
    platform.mainQueue.advance(0.001);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫⌫ ⌘V");
    EXPECT_EQ(platform.field.textWithCaret(), "hi Kind regards, Ana|");
    EXPECT_TRUE(expander->isBusy());

    platform.mainQueue.advance(Expander::kCursorDelaySeconds - 0.001);
    EXPECT_TRUE(expander->isBusy());
    platform.mainQueue.advance(0.001);
    EXPECT_EQ(platform.keyPoster.transcript(), "⌫⌫⌫⌫ ⌘V ←←←");
    EXPECT_EQ(platform.field.textWithCaret(), "hi Kind regards, |Ana");
    // Busy ends with the caret move, not with the restore. The snippet is still on the clipboard
    // at this point, which is why a new run can start inside the restore window.
    EXPECT_FALSE(expander->isBusy());

    platform.mainQueue.advance(Expander::kRestoreDelaySeconds - 0.001);
    EXPECT_EQ(platform.pasteboard.items(), pasting);
    platform.mainQueue.advance(0.001);
    EXPECT_EQ(platform.pasteboard.items(), former);
    // The restore is the last step, and a finished run leaves no work behind in the queue.
    EXPECT_EQ(platform.mainQueue.pendingCount(), 0u);
}

TEST_F(ExpanderTest, EveryPostedEventIsMarkedAndPasteCarriesExactlyCommand)
{
    // One erased character, one paste and one step of the caret make three key presses, and each
    // press is posted as two events.
    expander->run(1, RenderedSnippet{"x", 1});
    platform.mainQueue.advance(kWholeRunSeconds);
    const auto& posted = platform.keyPoster.posted();
    // Stops the test on a wrong count, because the checks below index into the list. Events 0 and
    // 1 are the erasing, 2 and 3 the paste, 4 and 5 the arrow.
    ASSERT_EQ(posted.size(), 6u);
    for (const auto& event : posted) {
        // The marker is what lets a key monitor tell these events from the user's typing; without
        // it the expansion would be read back as input.
        EXPECT_EQ(event.sourceUserData, kSyntheticMarker);
    }
    EXPECT_EQ(posted[2].key, Key::v);
    EXPECT_EQ(posted[2].modifiers, ModifierSet(Modifier::command));
    EXPECT_EQ(posted[3].modifiers, ModifierSet(Modifier::command));
    // Command must not leak from the paste into its neighbours: on macOS, Command with Backspace
    // or with an arrow key acts on the whole line instead of one character.
    EXPECT_TRUE(posted[0].modifiers.empty());
    EXPECT_TRUE(posted[4].modifiers.empty());
}

// One paste chord that the focused application may want, with the keys that must be posted for it.
struct ChordCase {
    const char* name;
    PasteChord chord;
    const char* transcript;
    // Whether the snippet must also appear in the primary selection. It equals the third member of
    // the chord in both cases below.
    bool mirrored;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ChordCase& chord, std::ostream* out)
{
    *out << chord.name;
}

// Takes the platform and the expander from the base fixture and adds the parameter, so each case
// starts with a fresh pair.
class ExpanderChordTest : public ExpanderTest, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(ExpanderChordTest, PastesWithTheFocusedApplicationsChord)
{
    // Set before run, so the chord is in place whenever the Expander asks for it.
    platform.pasteChords.chord = GetParam().chord;
    expander->run(1, RenderedSnippet{"Thanks", 0});
    // Goes just as far as the paste. With a caret offset of 0 there are no arrow keys to wait for.
    platform.mainQueue.advance(Expander::kPasteDelaySeconds);
    EXPECT_EQ(platform.keyPoster.transcript(), GetParam().transcript);
    EXPECT_EQ(platform.pasteboard.primarySelection().has_value(), GetParam().mirrored);
    if (GetParam().mirrored) {
        EXPECT_EQ(*platform.pasteboard.primarySelection(), "Thanks");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chords, ExpanderChordTest,
    ::testing::Values(
        ChordCase{"Terminal", {Modifier::control | Modifier::shift, Key::v, false}, "⌫ ⌃⇧V", false},
        ChordCase{"PrimaryOnly", {Modifier::shift, Key::insert, true}, "⌫ ⇧Ins", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct CountCase {
    const char* name;
    std::int64_t deleteCount;
    RenderedSnippet rendered;
    const char* transcript;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// its type.
void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpanderCountTest : public ExpanderTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ExpanderCountTest, PostsOnePressPerCharacter)
{
    // Two characters are enough for the largest deleteCount in the table.
    platform.field.setText("ab");
    expander->run(GetParam().deleteCount, GetParam().rendered);
    // Read before the queue moves: run itself puts the text on the clipboard, even when that text
    // is empty.
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), GetParam().rendered.text);
    platform.mainQueue.advance(kWholeRunSeconds);
    EXPECT_EQ(platform.keyPoster.transcript(), GetParam().transcript);
    EXPECT_FALSE(expander->isBusy());
}

// A count of zero leaves its whole group out of the transcript, but the paste is sent regardless.
// For example, 2 erased characters with an empty text give two backspaces and the chord, while
// "Hi" with offset 2 gives two arrows that bring the caret before the H.
INSTANTIATE_TEST_SUITE_P(Counts, ExpanderCountTest,
                         ::testing::Values(CountCase{"NothingToErase", 0, {"Hi", 0}, "⌘V"},
                                           CountCase{"EmptyText", 2, {"", 0}, "⌫⌫ ⌘V"},
                                           CountCase{"CaretAtStart", 1, {"Hi", 2}, "⌫ ⌘V ←←"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A clipboard before the run and what must be there after the restore. The items are compared as a
// list, so their order counts as well as their bytes.
struct RestoreCase {
    const char* name;
    std::vector<PasteboardItem> before;
    // Types of these items whose bytes cannot be read when the snapshot is taken.
    std::vector<std::pair<std::size_t, std::string>> unreadable;
    std::vector<PasteboardItem> after;
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpanderRestoreTest : public ExpanderTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(ExpanderRestoreTest, PutsBackWhatCouldBeRead)
{
    platform.pasteboard.copy(GetParam().before);
    // Marked after the copy, since the index refers to the items just copied, and before run,
    // since that is when the snapshot is taken.
    for (const auto& [item, type] : GetParam().unreadable) {
        platform.pasteboard.markUnreadable(item, type);
    }
    expander->run(0, RenderedSnippet{"snippet", 0});
    platform.mainQueue.advance(kWholeRunSeconds);
    EXPECT_EQ(platform.pasteboard.items(), GetParam().after);
}

// Contains a byte above 0x7F and a zero byte, so a snapshot that treated the data as text or
// stopped at a zero would fail. It has to be defined before kImage, which copies it during
// start-up.
const Bytes kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00};
const PasteboardItem kRichText{{"text/plain", SimPasteboard::bytes("old")},
                               {"text/html", SimPasteboard::bytes("<b>old</b>")}};
const PasteboardItem kImage{{"image/png", kPng}};

// A type that cannot be read costs just that type: the rich text loses its HTML and keeps its
// plain text. An item with no readable type left comes back empty instead of disappearing, so the
// items after it keep their positions.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, ExpanderRestoreTest,
    ::testing::Values(RestoreCase{"Empty", {}, {}, {}},
                      RestoreCase{"ItemsInOrderWithAllTypes", {kRichText, kImage}, {}, {kRichText, kImage}},
                      RestoreCase{"UnreadableTypeIsLeftOut",
                                  {kRichText, kImage},
                                  {{0, "text/html"}},
                                  {{{"text/plain", SimPasteboard::bytes("old")}}, kImage}},
                      RestoreCase{"UnreadableItemComesBackEmpty",
                                  {kImage, kRichText},
                                  {{0, "image/png"}},
                                  {PasteboardItem{}, kRichText}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpanderTest, NewerClipboardContentIsKept)
{
    platform.pasteboard.copyText("old");
    expander->run(0, RenderedSnippet{"snippet", 0});
    // The other copy arrives 0.3 seconds after the paste. The further advance by a whole run then
    // takes the queue past the restore, which has to notice that the clipboard is no longer the
    // Expander's own.
    platform.mainQueue.advance(Expander::kPasteDelaySeconds + 0.3);
    const std::vector<PasteboardItem> theirs = {{kImage}};
    platform.pasteboard.copy(theirs);
    platform.mainQueue.advance(kWholeRunSeconds);
    EXPECT_EQ(platform.pasteboard.items(), theirs);
}

// A second expansion inside the first one's restore window must not take the first snippet
// for the user's clipboard: what the user had copied comes back, whichever run restores.
TEST_F(ExpanderTest, BackToBackRunsGiveTheUsersClipboardBack)
{
    const std::vector<PasteboardItem> users = {{kImage}};
    platform.pasteboard.copy(users);
    expander->run(0, RenderedSnippet{"first", 0});
    // Lands 0.2 seconds after the caret step of the first run, when the Expander is free again.
    platform.mainQueue.advance(Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds + 0.2);
    ASSERT_FALSE(expander->isBusy());
    expander->run(0, RenderedSnippet{"second", 0});
    // The second snippet has to be on the clipboard at the moment its paste is sent, whatever the
    // first run still has queued.
    platform.mainQueue.advance(Expander::kPasteDelaySeconds);
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "second");
    platform.mainQueue.advance(kWholeRunSeconds);
    EXPECT_EQ(platform.pasteboard.items(), users);

    // Once given back, the next run saves afresh.
    platform.pasteboard.copyText("later");
    // A stale snapshot would show here as the image coming back in place of "later".
    expander->run(0, RenderedSnippet{"third", 0});
    platform.mainQueue.advance(kWholeRunSeconds);
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "later");
}

TEST_F(ExpanderTest, KeepsItselfAliveUntilTheRestore)
{
    platform.pasteboard.copyText("old");
    const std::weak_ptr<Expander> weak = expander;
    expander->run(0, RenderedSnippet{"snippet", 0});
    // Drops the last reference held by the test. From here on the pending steps have to keep the
    // object alive, or the user's clipboard would be lost.
    expander.reset();
    EXPECT_FALSE(weak.expired());
    platform.mainQueue.advance(kWholeRunSeconds);
    // After the restore nothing may hold the object any longer, so a leftover callback or a
    // reference cycle would fail here.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "old");
}

struct TypingCase {
    const char* name;
    RenderedSnippet rendered;
    // The answers before the erasing and before the paste, in that order: the text typed and
    // whether the caret moved.
    std::vector<TypedMeanwhile> typed;
    // How many characters were typed during the paste, and whether the caret moved.
    TypedWhilePasting whilePasting;
    const char* transcript;
    // What the clipboard offers the application that pastes.
    const char* pasted;
};

void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpanderTypingTest : public ::testing::TestWithParam<TypingCase> {
protected:
    SimPlatform platform;
    test::TypingSchedule schedule{platform.mainQueue};
    std::shared_ptr<Expander> expander =
        Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords, schedule);
};

// The abbreviation ".sig" is 4 characters; what the user typed after it stands after it in the
// application, so it is erased with it and pasted after the snippet.
TEST_P(ExpanderTypingTest, KeysTypedMeanwhileEndUpAfterTheSnippet)
{
    platform.pasteboard.copyText("mine");
    schedule.answers = GetParam().typed;
    schedule.whilePasting = GetParam().whilePasting;
    EXPECT_TRUE(expander->run(4, GetParam().rendered));
    // One call covers both the paste and the caret step, although the second is queued while the
    // first runs.
    platform.mainQueue.advance(0);
    EXPECT_EQ(platform.keyPoster.transcript(), GetParam().transcript);
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), GetParam().pasted);
    EXPECT_FALSE(expander->isBusy());
    // Calling an empty std::function would throw, so a missing restore has to end the test here.
    ASSERT_TRUE(schedule.restore);
    schedule.restore();
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "mine");
}

INSTANTIATE_TEST_SUITE_P(
    Typing, ExpanderTypingTest,
    ::testing::Values(
        TypingCase{
            "BeforeTheErase", {"Kind regards", 0}, {{", o", false}}, {}, "⌫⌫⌫⌫⌫⌫⌫ ⌘V", "Kind regards, o"},
        TypingCase{
            "BeforeThePaste", {"Kind regards", 0}, {{}, {"k", false}}, {}, "⌫⌫⌫⌫⌫ ⌘V", "Kind regardsk"},
        TypingCase{
            "AccentedCharacterIsOneBackSpace", {"Hi", 0}, {{"e\u0301", false}}, {}, "⌫⌫⌫⌫⌫ ⌘V", "Hie\u0301"},
        TypingCase{"CaretGoesBackPastThemToThePlaceholder",
                   {"abcd", 2},
                   {{"x", false}},
                   {},
                   "⌫⌫⌫⌫⌫ ⌘V ←←←",
                   "abcdx"},
        TypingCase{"AndPastWhatWasTypedWhilePasting", {"abcd", 2}, {}, {2, false}, "⌫⌫⌫⌫ ⌘V ←←←←", "abcd"},
        TypingCase{
            "WithoutAPlaceholderTheCaretStays", {"abcd", 0}, {{"x", false}}, {1, false}, "⌫⌫⌫⌫⌫ ⌘V", "abcdx"},
        TypingCase{"CaretMovedWhilePastingStaysWhereItWent", {"abcd", 2}, {}, {0, true}, "⌫⌫⌫⌫ ⌘V", "abcd"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sees what the erasing keys and the clipboard are when the erasing is posted.
class ErasePostedSchedule final : public ExpansionSchedule {
public:
    ErasePostedSchedule(SimKeyEventPoster& poster, SimPasteboard& pasteboard)
        : m_poster(poster), m_pasteboard(pasteboard)
    {
    }

    void whenMayErase(double, std::function<void()> erase) override { erase(); }
    TypedMeanwhile typedMeanwhile() override { return {}; }
    // Takes its record in the gap between the erasing and the saving of the clipboard, the one
    // moment at which the order of the two can be seen.
    void erasePosted() override
    {
        postedKeys = m_poster.transcript();
        clipboard = m_pasteboard.string(kPlainTextType);
    }
    // This and the two below drop their callbacks, so the run goes no further than taking the
    // clipboard.
    void whenMayPaste(double, std::function<void()>) override {}
    void whenPasteFetched(double, std::function<void(const TypedWhilePasting&)>) override {}
    void whenMayRestore(double, std::function<void()>) override {}

    std::string postedKeys;
    std::optional<std::string> clipboard;

private:
    SimKeyEventPoster& m_poster;
    SimPasteboard& m_pasteboard;
};

// Saving the clipboard may wait on its owner: the erasing keys are out before it is read or taken.
TEST_F(ExpanderTest, TheErasingIsPostedBeforeTheClipboardIsSavedOrTaken)
{
    // Declared before the Expander that uses it, so it is destroyed after it.
    ErasePostedSchedule schedule(platform.keyPoster, platform.pasteboard);
    auto erasing = Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords, schedule);
    platform.pasteboard.copyText("mine");
    EXPECT_TRUE(erasing->run(4, RenderedSnippet{"Kind regards", 0}));
    EXPECT_EQ(schedule.postedKeys, "⌫⌫⌫⌫");
    EXPECT_EQ(schedule.clipboard, "mine");
    // By the time run returns the clipboard has been taken, so the earlier "mine" can have been
    // seen just inside the hook.
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "Kind regards");
}

TEST_F(ExpanderTest, CaretMovedBeforeTheErasingCallsTheExpansionOff)
{
    test::TypingSchedule schedule(platform.mainQueue);
    schedule.answers = {{"", true}};
    auto typing = Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords, schedule);
    platform.pasteboard.copyText("mine");
    EXPECT_FALSE(typing->run(4, RenderedSnippet{"Kind regards", 0}));
    EXPECT_EQ(platform.keyPoster.transcript(), "");
    EXPECT_FALSE(typing->isBusy());
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "mine");
}

TEST_F(ExpanderTest, CaretMovedBeforeThePasteSendsNoPasteAndGivesTheClipboardBack)
{
    test::TypingSchedule schedule(platform.mainQueue);
    schedule.answers = {{}, {"", true}};
    auto typing = Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords, schedule);
    platform.pasteboard.copyText("mine");
    EXPECT_TRUE(typing->run(4, RenderedSnippet{"Kind regards", 0}));
    platform.mainQueue.advance(0);
    EXPECT_EQ(platform.keyPoster.transcript().find("V"), std::string::npos);
    EXPECT_FALSE(typing->isBusy());
    ASSERT_TRUE(schedule.restore);
    schedule.restore();
    EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "mine");
}

} // namespace
} // namespace wf
