#include "AppFixture.h"
#include "support/SnippetOf.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace wf::testing {
namespace {

using test::snippet;

// The whole expansion: erasing, paste, caret.
constexpr double kWholeExpansionSeconds =
    AppController::kExpansionDelaySeconds + Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds;

class ExpansionUndoTest : public AppFixture {
public:
    void setUndo(bool on)
    {
        Settings settings = controller->settings().settings();
        settings.setFlag(Settings::kUndoExpansionWithBackspace, on);
        ASSERT_FALSE(controller->settings().save(settings));
    }

protected:
    void SetUp() override
    {
        startWith({snippet(".hi", "Hello there"), snippet(".br", "<b>{cursor}</b>"),
                   snippet(".sig", "Best,\nAnn"), snippet(".up", "{cursor}top")});
    }

    // Types the text, lets its expansion run through, and gives the transcript a fresh start.
    void expand(const std::string& typed)
    {
        platform.keyboard.type(typed);
        platform.mainQueue.advance(kWholeExpansionSeconds);
        m_postedBefore = platform.keyPoster.transcript();
    }

    // What the program posted since expand().
    std::string postedSince() const
    {
        const std::string all = platform.keyPoster.transcript();
        return all.substr(std::min(all.size(), m_postedBefore.size()));
    }

    void backspace()
    {
        platform.keyboard.press(Key::backspace);
        // Once the undo may erase; the restore of the clipboard comes later and moves no key.
        platform.mainQueue.advance(0);
    }

private:
    std::string m_postedBefore;
};

struct UndoCase {
    const char* name;
    const char* typed;
    const char* expanded;
    const char* undone;
    // Our keys after the user's BackSpace took the character before the caret.
    const char* posted;
};

TEST_F(ExpansionUndoTest, FirstBackspaceTakesTheSnippetOutAndTypesTheAbbreviationBack)
{
    const UndoCase cases[] = {
        {"plain", "say .hi", "say Hello there|", "say .hi|", " ⌫⌫⌫⌫⌫⌫⌫⌫⌫⌫ . h i"},
        {"caret inside", "x .br", "x <b>|</b>", "x .br|", " ⌫⌫ ⌦⌦⌦⌦ . b r"},
        {"several lines", "a.sig", "aBest,\nAnn|", "a.sig|", " ⌫⌫⌫⌫⌫⌫⌫⌫ . s i g"},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform.field.setText("");
        expand(c.typed);
        ASSERT_EQ(platform.field.textWithCaret(), c.expanded);
        backspace();
        EXPECT_EQ(platform.field.textWithCaret(), c.undone);
        EXPECT_EQ(postedSince(), c.posted);
    }
    // Each undone expansion is no use, in the counts and in the statistics.
    EXPECT_EQ(useCount(".hi"), 0);
    EXPECT_EQ(useCount(".br"), 0);
    EXPECT_EQ(useCount(".sig"), 0);
    EXPECT_EQ(controller->store().totalExpansions(), 0);
    EXPECT_EQ(controller->store().keystrokesSaved(), 0);
}

TEST_F(ExpansionUndoTest, AfterTheUndoBackspaceDeletesAndABoundaryLeavesTheAbbreviation)
{
    expand("say .hi");
    backspace();
    ASSERT_EQ(platform.field.textWithCaret(), "say .hi|");
    // Typed back, the abbreviation does not expand again, and a boundary after it leaves it.
    platform.keyboard.type(" ok");
    platform.mainQueue.advance(kWholeExpansionSeconds);
    EXPECT_EQ(platform.field.textWithCaret(), "say .hi ok|");
    EXPECT_EQ(postedSince(), " ⌫⌫⌫⌫⌫⌫⌫⌫⌫⌫ . h i");

    // A second BackSpace right after the undo deletes as usual.
    expand(" .hi");
    backspace();
    ASSERT_EQ(platform.field.textWithCaret(), "say .hi ok .hi|");
    const std::string undone = postedSince();
    backspace();
    platform.mainQueue.advance(kWholeExpansionSeconds);
    EXPECT_EQ(platform.field.textWithCaret(), "say .hi ok .h|");
    EXPECT_EQ(postedSince(), undone);
    EXPECT_EQ(useCount(".hi"), 0);
}

struct FirstEventCase {
    const char* name;
    std::function<void(ExpansionUndoTest&, SimPlatform&)> first;
    const char* after;
};

TEST_F(ExpansionUndoTest, AnotherKeyClickOrFocusChangeFirstKeepsTheExpansion)
{
    const FirstEventCase cases[] = {
        {"another key", [](ExpansionUndoTest&, SimPlatform& p) { p.keyboard.type("!"); }, "Hello there|"},
        {"a click", [](ExpansionUndoTest&, SimPlatform& p) { p.mouse.press(); }, "Hello ther|"},
        {"focus change",
         [](ExpansionUndoTest&, SimPlatform& p) {
             InputEvent lost;
             lost.type = EventType::textContextLost;
             p.eventTaps.deliver(lost);
         },
         "Hello ther|"},
        {"a shortcut", [](ExpansionUndoTest&, SimPlatform& p) { p.keyboard.type("a", Modifier::control); },
         "Hello ther|"},
        {"turned off", [](ExpansionUndoTest& t, SimPlatform&) { t.setUndo(false); }, "Hello ther|"},
    };
    std::int64_t uses = 0;
    for (const FirstEventCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform.field.setText("");
        expand(".hi");
        ++uses;
        c.first(*this, platform);
        backspace();
        EXPECT_EQ(platform.field.textWithCaret(), c.after);
        EXPECT_EQ(postedSince(), "");
        EXPECT_EQ(useCount(".hi"), uses);
        setUndo(true);
        // The control: with nothing in between, the same BackSpace takes it back.
        platform.field.setText("");
        expand(".hi");
        backspace();
        EXPECT_EQ(platform.field.textWithCaret(), ".hi|");
    }
}

TEST_F(ExpansionUndoTest, NoUndoWhereKeysCannotTakeTheTextBackSafely)
{
    // A terminal may have run the lines already: several lines stay; one line is taken back.
    platform.pasteChords.chord = PasteChord{Modifier::command, Key::v, false, 0, true};
    expand("a.sig");
    backspace();
    EXPECT_EQ(platform.field.textWithCaret(), "aBest,\nAn|");
    EXPECT_EQ(postedSince(), "");
    platform.field.setText("");
    expand(".hi");
    backspace();
    EXPECT_EQ(platform.field.textWithCaret(), ".hi|");
    platform.pasteChords.chord = PasteChord{Modifier::command, Key::v, false};

    // With the caret before the whole snippet, the BackSpace took a character that was not ours.
    platform.field.setText("");
    expand("q.up");
    ASSERT_EQ(platform.field.textWithCaret(), "q|top");
    backspace();
    EXPECT_EQ(platform.field.textWithCaret(), "|top");
    EXPECT_EQ(postedSince(), "");

    // An abbreviation the layout cannot type is left as the snippet.
    platform.keyPoster.removeFromLayout("h");
    platform.field.setText("");
    expand(".hi");
    backspace();
    EXPECT_EQ(platform.field.textWithCaret(), "Hello ther|");
    EXPECT_EQ(postedSince(), "");
    EXPECT_EQ(useCount(".sig"), 1);
    EXPECT_EQ(useCount(".up"), 1);
    EXPECT_EQ(useCount(".hi"), 1);
}

} // namespace
} // namespace wf::testing
