/*
 * Types keys into a simulated text field and checks that a BackSpace right after a snippet's
 * expansion yields a plan that puts the abbreviation back. The fixture passes the field's state to
 * ImSession at each key, carries out the plans it returns on the same Field, then reports the new
 * text, so the session and the field advance in step. Tests compare the field's text with '|' at
 * the caret. One session serves all the cases of a test, so each case starts with a focus change
 * and a new field.
 */
#include "imcore/FieldText.h"
#include "imcore/ImSession.h"
#include "imcore/SnippetMirror.h"
#include "text/Graphemes.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace wf::im {
namespace {

Snippet snippet(std::string abbreviation, std::string content)
{
    Snippet s;
    s.abbreviation = std::move(abbreviation);
    s.content = std::move(content);
    return s;
}

std::string dropLastScalars(std::string text, std::int64_t count)
{
    // Stops early when the text runs out before the count does, since pop_back on an empty string
    // is undefined.
    for (std::int64_t i = 0; i < count && !text.empty(); ++i) {
        do {
            text.pop_back();
        } while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
        if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0) {
            text.pop_back();
        }
    }
    return text;
}

// Joins the half-open range from..to; an empty range gives an empty string, and to must not exceed
// the number of characters.
std::string joined(const std::vector<std::string>& characters, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        text += characters[i];
    }
    return text;
}

// A field with a caret anywhere, edited the way an app carries out a plan; a terminal takes the
// commit as bytes for the program's line editor.
struct Field {
    // The caret has no index of its own: it is the boundary between these two strings, so moving
    // it means moving characters across.
    std::string before;
    std::string after;
    bool reportsText = true;
    bool terminal = false;

    FieldState state() const
    {
        // The position counts scalars, not bytes. Cursor and anchor get the same value, so the
        // field has no selection open.
        const auto caret = static_cast<std::uint32_t>(scalarCount(before));
        return FieldState{reportsText, reportsText ? before + after : "", caret, caret, false, false,
                          terminal};
    }
    std::string withCaret() const { return before + "|" + after; }

    // Erases whole graphemes, as a BackSpace key would. The count is capped at what is there,
    // because the unsigned subtraction would otherwise wrap round.
    void eraseBefore(std::int64_t count)
    {
        const auto characters = text::graphemes(before);
        before = joined(characters, 0, characters.size() - std::min<std::size_t>(characters.size(), count));
    }
    void eraseAfter(std::int64_t count)
    {
        const auto characters = text::graphemes(after);
        after = joined(characters, std::min<std::size_t>(characters.size(), count), characters.size());
    }
    // Moves the last grapheme of before to the front of after, so "ab|c" becomes "a|bc". There
    // must be a character before the caret, since back() on an empty vector is undefined; right()
    // needs one after it.
    void left()
    {
        const auto characters = text::graphemes(before);
        after = characters.back() + after;
        before = joined(characters, 0, characters.size() - 1);
    }
    void right()
    {
        const auto characters = text::graphemes(after);
        before += characters.front();
        after = joined(characters, 1, characters.size());
    }

    // Deletes on both sides of the caret first, then inserts the commit there, then moves left.
    // The order matters: left keys are counted from the end of the inserted text, so "<b></b>"
    // with 4 of them ends as "<b>|</b>".
    void apply(const InsertionPlan& plan)
    {
        if (plan.deletion == InsertionPlan::Deletion::surroundingText) {
            before = dropLastScalars(before, plan.deleteScalars);
            std::string tail = after;
            // Each round removes one scalar after the caret: the lead byte plus the continuation
            // bytes (10xxxxxx) that follow it. A two-byte letter thus gives length 2.
            for (std::int64_t i = 0; i < plan.deleteAfterScalars; ++i) {
                std::size_t length = 1;
                while (length < tail.size() && (static_cast<unsigned char>(tail[length]) & 0xC0) == 0x80) {
                    ++length;
                }
                tail.erase(0, length);
            }
            after = tail;
        } else {
            eraseBefore(plan.deleteCharacters);
            eraseAfter(plan.deleteAfterCharacters);
        }
        std::string_view commit = plan.commitText;
        // Only a terminal interprets the bytes: DEL erases, ESC [ C and ESC [ D move the caret,
        // and anything else is inserted. The loop uses up the whole commit, so the append after it
        // adds text only for other fields.
        while (terminal && !commit.empty()) {
            if (commit.starts_with("\x7F")) {
                eraseBefore(1);
                commit.remove_prefix(1);
            } else if (commit.starts_with("\x1B[C")) {
                right();
                commit.remove_prefix(3);
            } else if (commit.starts_with("\x1B[D")) {
                left();
                commit.remove_prefix(3);
            } else {
                before += commit.front();
                commit.remove_prefix(1);
            }
        }
        before += commit;
        for (std::int64_t i = 0; i < plan.leftKeys; ++i) {
            left();
        }
    }
};

// Members are public because the lambdas in KeptCase reach them through a reference to this class,
// which protected access would refuse inside the classes TEST_F derives from it.
class ExpansionUndoPlanTest : public testing::Test {
public:
    ExpansionUndoPlanTest() { publish(true); }

    void publish(bool undo)
    {
        // The three snippets differ in where the caret ends up and in line count: at the end,
        // inside the text, and after a second line.
        m_mirror.update(
            {snippet(".hi", "Hello there"), snippet(".br", "<b>{cursor}</b>"), snippet(".sig", "Best,\nAnn")},
            false, true, {});
        m_mirror.setUndoesWithBackspace(undo);
    }

    // Each character as a key the app takes, then the app's report of its text.
    void type(const std::string& keys)
    {
        for (const auto& key : text::graphemes(keys)) {
            carryOut(m_session.keyPressed(KeyInput::character, m_field.state()));
            const auto outcome = m_session.typed(key, true, m_field.state());
            // A withheld key never reaches the field, so its plan deletes only what was typed
            // earlier: for ".hi" without surrounding text, the two characters ".h".
            if (!outcome.withholdKey) {
                m_field.before += key;
            }
            carryOut(outcome);
            carryOut(m_session.surroundingTextChanged(m_field.state()));
        }
    }

    // A BackSpace: withheld when a plan takes its place, else the app erases a character.
    std::optional<InsertionPlan> backspace()
    {
        // The session sees the field as it stands before the key erases anything, so the expansion
        // is still whole when it decides.
        const auto outcome = m_session.keyPressed(KeyInput::backspace, m_field.state());
        if (outcome.plan) {
            EXPECT_TRUE(outcome.withholdKey);
            carryOut(outcome);
        } else {
            EXPECT_FALSE(outcome.withholdKey);
            m_field.eraseBefore(1);
        }
        carryOut(m_session.surroundingTextChanged(m_field.state()));
        return outcome.plan;
    }

    void carryOut(const InputOutcome& outcome)
    {
        if (outcome.plan) {
            m_field.apply(*outcome.plan);
            m_plans.push_back(*outcome.plan);
        }
    }

    // Declared before the session because members are initialised in declaration order and the
    // session's initialiser uses it.
    SnippetMirror m_mirror;
    // No clipboard text and a fixed clock keep expansions independent of the machine running the
    // test.
    ImSession m_session{m_mirror, ExpansionSources{[] { return std::optional<std::string>(); },
                                                   [] { return std::chrono::system_clock::time_point{}; }}};
    Field m_field;
    std::vector<InsertionPlan> m_plans;
};

struct UndoCase {
    const char* name;
    bool reportsText;
    bool terminal;
    const char* typed;
    const char* expanded;
    InsertionPlan::Deletion deletion;
    // The commit of the undo, as the app gets it.
    const char* commit;
};

TEST_F(ExpansionUndoPlanTest, BackspaceRightAfterTheExpansionPlansTheAbbreviationBack)
{
    using Deletion = InsertionPlan::Deletion;
    // In the terminal case the caret sits before "</b>", so four Rights bring it to the end, seven
    // DELs erase "<b></b>", and ".br" is typed in its place.
    const UndoCase cases[] = {
        {"plain, field reports its text", true, false, "say .hi", "say Hello there|",
         Deletion::surroundingText, ".hi"},
        {"caret inside, field reports its text", true, false, "x .br", "x <b>|</b>",
         Deletion::surroundingText, ".br"},
        {"several lines, field reports its text", true, false, "a .sig", "a Best,\nAnn|",
         Deletion::surroundingText, ".sig"},
        {"plain, no surrounding text", false, false, "say .hi", "say Hello there|", Deletion::backspaceKeys,
         ".hi"},
        {"caret inside, no surrounding text", false, false, "x .br", "x <b>|</b>", Deletion::backspaceKeys,
         ".br"},
        {"caret inside, terminal", false, true, "x .br", "x <b>|</b>", Deletion::backspaceKeys,
         "\x1B[C\x1B[C\x1B[C\x1B[C\x7F\x7F\x7F\x7F\x7F\x7F\x7F.br"},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_session.focusMoved();
        m_field = Field{"", "", c.reportsText, c.terminal};
        type(c.typed);
        ASSERT_EQ(m_field.withCaret(), c.expanded);
        const auto undo = backspace();
        ASSERT_TRUE(undo);
        EXPECT_TRUE(undo->undoesExpansion);
        EXPECT_EQ(undo->deletion, c.deletion);
        EXPECT_EQ(undo->commitText, c.commit);
        EXPECT_EQ(undo->snippetId, m_plans.front().snippetId);
        const std::string typed = c.typed;
        EXPECT_EQ(m_field.withCaret(), typed + "|");
        // The second BackSpace is the app's, and a boundary after the abbreviation leaves it.
        EXPECT_FALSE(backspace());
        type(" ok");
        // For "say .hi" the second BackSpace leaves "say .h", and typing " ok" gives "say .h ok"
        // with no new expansion.
        EXPECT_EQ(m_field.withCaret(), typed.substr(0, typed.size() - 1) + " ok|");
        // The snippet check reads the first recorded plan as this case's expansion, so none may
        // carry over to the next case.
        m_plans.clear();
    }
}

// The step in first runs between the expansion and the BackSpace, and must be enough to stop the
// undo.
struct KeptCase {
    const char* name;
    std::function<void(ExpansionUndoPlanTest&)> first;
};

TEST_F(ExpansionUndoPlanTest, AnotherKeyAResetAFocusChangeOrAChangedTextKeepsTheExpansion)
{
    const KeptCase cases[] = {
        {"another key", [](ExpansionUndoPlanTest& t) { t.type("!"); }},
        {"an arrow",
         [](ExpansionUndoPlanTest& t) {
             // Only the session learns of the arrow; the field's caret and text stay as they were,
             // so the key alone has to end the undo.
             t.m_session.keyPressed(KeyInput::lineOrNavigation, t.m_field.state());
         }},
        {"a click", [](ExpansionUndoPlanTest& t) { t.m_session.reset(); }},
        {"a focus change", [](ExpansionUndoPlanTest& t) { t.m_session.focusMoved(); }},
        {"the app changed the text", [](ExpansionUndoPlanTest& t) { t.m_field.before = "say Hello  there"; }},
        {"turned off", [](ExpansionUndoPlanTest& t) { t.publish(false); }},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_session.focusMoved();
        m_field = Field{};
        publish(true);
        type("say .hi");
        ASSERT_EQ(m_field.withCaret(), "say Hello there|");
        c.first(*this);
        // Taken after the step, since some steps change the text: with "!" typed, the BackSpace
        // must remove just that "!".
        const std::string before = m_field.before;
        EXPECT_FALSE(backspace());
        EXPECT_EQ(m_field.before, before.substr(0, before.size() - 1));
        // The control: with nothing in between, the same BackSpace takes it back.
        m_session.focusMoved();
        m_field = Field{};
        // Undo has to be switched on again here, as the "turned off" step leaves it off.
        publish(true);
        type("say .hi");
        EXPECT_TRUE(backspace());
        EXPECT_EQ(m_field.withCaret(), "say .hi|");
    }
}

TEST_F(ExpansionUndoPlanTest, ATerminalKeepsSeveralLinesItMayHaveRun)
{
    m_field = Field{"", "", false, true};
    type(".sig");
    ASSERT_EQ(m_field.withCaret(), "Best,\nAnn|");
    // The newline may already have made the program run the first line, which erasing cannot take
    // back, so the key just removes the last "n".
    EXPECT_FALSE(backspace());
    EXPECT_EQ(m_field.withCaret(), "Best,\nAn|");
    // One line is taken back there.
    type(" .hi");
    // The earlier newline is still before the caret, yet this undo works: what counts is the lines
    // of the expansion itself.
    EXPECT_TRUE(backspace());
    EXPECT_EQ(m_field.withCaret(), "Best,\nAn .hi|");
}

} // namespace
} // namespace wf::im
