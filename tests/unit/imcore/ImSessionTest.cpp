#include "imcore/ImSession.h"

#include "imcore/FieldText.h"
#include "imcore/SnippetMirror.h"
#include "text/Graphemes.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace wf::im {
namespace {

const std::string kEAcute = "\xC3\xA9";  // U+00E9
const std::string kAcute = "\xCC\x81";   // U+0301 combining acute
const std::string kDot = "\xE2\x97\x8F"; // U+25CF

Snippet snippet(std::string abbreviation, std::string content, bool enabled = true)
{
    Snippet s;
    s.abbreviation = std::move(abbreviation);
    s.content = std::move(content);
    s.enabled = enabled;
    return s;
}

// A text field as an app keeps it: the caret at the end, text the app has inserted so far.
struct Field {
    std::string text;
    bool reportsSurroundingText = true;
    bool preedit = false;
    bool secret = false;
    // The text the framework tells in place of the field's own (a terminal's: none on KWin, the
    // last field's through fcitx5 after an editor).
    std::optional<std::string> toldInstead = std::nullopt;

    FieldState state() const
    {
        const std::string shown = !reportsSurroundingText ? "" : toldInstead ? *toldInstead : text;
        const auto caret = static_cast<std::uint32_t>(scalarCount(shown));
        return FieldState{reportsSurroundingText, shown, caret, caret, preedit, secret};
    }

    // What the app ends up showing once it has carried out a replacement.
    void apply(const InsertionPlan& plan)
    {
        if (plan.deletion == InsertionPlan::Deletion::surroundingText) {
            for (std::int64_t i = 0; i < plan.deleteScalars; ++i) {
                do {
                    text.pop_back();
                } while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
                if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0) {
                    text.pop_back();
                }
            }
        } else {
            auto characters = text::graphemes(text);
            characters.resize(characters.size() - static_cast<std::size_t>(plan.deleteCharacters));
            text.clear();
            for (const auto& c : characters) {
                text += c;
            }
        }
        text += plan.commitText;
    }
};

class ImSessionTest : public testing::Test {
protected:
    ImSessionTest()
    {
        m_mirror.update({snippet(".ty", "Thank you!"), snippet("sig", "Kind regards"),
                         snippet(".cur", "a{cursor}bc"), snippet(".off", "never", false),
                         snippet("caf" + kEAcute, "coffee"), snippet(".clip", "<{clipboard}>"),
                         snippet(".dear", "Dear {input:Name},{cursor} ok"),
                         snippet(".card", "{snippet:.dear}!")},
                        false, true, {});
    }

    // One key that types text, as the app sees it: the key goes on and the app inserts it, or
    // it is withheld. Returns the replacement made, if any.
    std::optional<InsertionPlan> type(const std::string& text)
    {
        std::optional<InsertionPlan> made;
        auto pressed = m_session.keyPressed(KeyInput::character, m_field.state());
        carryOut(pressed, made);
        auto outcome = m_session.typed(text, true, m_field.state());
        carryOut(outcome, made);
        if (!outcome.withholdKey) {
            m_field.text += text;
        }
        return made;
    }

    // The app tells the input method its text now.
    std::optional<InsertionPlan> report()
    {
        std::optional<InsertionPlan> made;
        auto outcome = m_session.surroundingTextChanged(m_field.state());
        carryOut(outcome, made);
        return made;
    }

    std::optional<InsertionPlan> typeAndReport(const std::string& keys)
    {
        std::optional<InsertionPlan> made;
        for (const auto& key : text::graphemes(keys)) {
            if (auto plan = type(key)) {
                made = plan;
            }
            if (auto plan = report()) {
                made = plan;
            }
        }
        return made;
    }

    void carryOut(const InputOutcome& outcome, std::optional<InsertionPlan>& made)
    {
        if (outcome.plan) {
            m_field.apply(*outcome.plan);
            made = outcome.plan;
        }
    }

    void press(KeyInput key) { m_session.keyPressed(key, m_field.state()); }

    // The field has shown a key typed into it since the focus came: its reports are waited for.
    void fieldShowsTyping()
    {
        typeAndReport("x");
        m_session.reset();
        m_field.text.clear();
    }

    SnippetMirror m_mirror;
    std::optional<std::string> m_clipboard;
    ImSession m_session{m_mirror, ExpansionSources{[this] { return m_clipboard; },
                                                   [] { return std::chrono::system_clock::time_point{}; }}};
    Field m_field;
};

TEST_F(ImSessionTest, ReplacesOnceTheFieldShowsTheAbbreviation)
{
    struct Case {
        const char* name;
        std::string before;
        std::string keys;
        std::string result;
        std::int64_t leftKeys;
    } cases[] = {
        {"after a word and a space", "hello ", ".ty", "hello Thank you!", 0},
        {"straight after letters (punctuation first)", "hello", ".ty", "helloThank you!", 0},
        {"a letter abbreviation after a space", "hi ", "sig", "hi Kind regards", 0},
        {"a letter abbreviation after an underscore", "x_", "sig", "x_Kind regards", 0},
        {"the caret placeholder", "", ".cur", "abc", 2},
        {"a disabled snippet", "", ".off", ".off", 0},
        {"the clipboard placeholder", "", ".clip", "<copied>", 0},
    };
    for (const auto& c : cases) {
        m_session.reset();
        m_field.text = c.before;
        m_clipboard = "copied";
        const auto plan = typeAndReport(c.keys);
        EXPECT_EQ(m_field.text, c.result) << c.name;
        EXPECT_EQ(plan ? plan->leftKeys : 0, c.leftKeys) << c.name;
        EXPECT_FALSE(m_session.awaitingConfirmation()) << c.name;
    }
}

TEST_F(ImSessionTest, TheFieldsTextDecidesTheWordBoundary)
{
    // Focus came into a field holding "de"; the typed keys alone would see "sig" on its own.
    m_field.text = "de";
    typeAndReport("sig");
    EXPECT_EQ(m_field.text, "desig");
}

TEST_F(ImSessionTest, WaitsForALaggingApp)
{
    fieldShowsTyping();
    m_field.text = "hello ";
    // The app has inserted nothing of ".ty" yet when the input method sees the last key.
    const std::string typed = ".ty";
    for (const auto& key : text::graphemes(typed)) {
        m_session.keyPressed(KeyInput::character, m_field.state());
        const auto outcome = m_session.typed(key, true, m_field.state());
        EXPECT_FALSE(outcome.plan);
        EXPECT_FALSE(outcome.withholdKey);
    }
    EXPECT_TRUE(m_session.awaitingConfirmation());
    // The next key arrives before the app shows ".ty"; it is not held back either.
    const auto next = m_session.typed(" ", true, m_field.state());
    EXPECT_FALSE(next.plan);
    EXPECT_FALSE(next.withholdKey);
    m_field.text += ".t";
    EXPECT_FALSE(report());
    m_field.text += "y ";
    const auto plan = report();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->deleteScalars, 4);
    EXPECT_EQ(m_field.text, "hello Thank you! ");
    // The key typed meanwhile starts the next word.
    typeAndReport("sig");
    EXPECT_EQ(m_field.text, "hello Thank you! Kind regards");
}

TEST_F(ImSessionTest, KeysTypedWhileWaitingLandAtTheCaretPlaceholder)
{
    fieldShowsTyping();
    for (const auto& key : text::graphemes(".curxy")) {
        m_session.typed(key, true, m_field.state());
    }
    m_field.text = ".curxy";
    const auto plan = report();
    ASSERT_TRUE(plan);
    EXPECT_EQ(m_field.text, "axybc");
    EXPECT_EQ(plan->leftKeys, 2);
}

TEST_F(ImSessionTest, GivesUpWhenTheFieldNeverShowsIt)
{
    fieldShowsTyping();
    for (const auto& key : text::graphemes(".ty")) {
        m_session.typed(key, true, m_field.state());
    }
    m_field.text = ".tY"; // the app changed what was typed
    EXPECT_FALSE(report());
    m_session.confirmationExpired();
    m_field.text = ".ty";
    EXPECT_FALSE(report());
    EXPECT_EQ(m_field.text, ".ty");
}

TEST_F(ImSessionTest, DropsTheWaitWhenTooMuchFollows)
{
    m_field.text = "";
    for (const auto& key :
         text::graphemes(".ty" + std::string(ImSession::kMaxTypedAfterCharacters + 1, 'x'))) {
        m_session.typed(key, true, m_field.state());
    }
    EXPECT_FALSE(m_session.awaitingConfirmation());
}

TEST_F(ImSessionTest, CanonicallyEquivalentTextMatchesAndIsDeletedWhole)
{
    fieldShowsTyping();
    m_field.text = "";
    m_session.typed("caf" + kEAcute, true, m_field.state());
    m_field.text = "cafe" + kAcute; // the app stores the decomposed form
    const auto plan = report();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->deleteScalars, 5);
    EXPECT_EQ(plan->deleteCharacters, 4);
    EXPECT_EQ(m_field.text, "coffee");
}

TEST_F(ImSessionTest, WithoutSurroundingTextTheLastKeyIsWithheldAndTheRestErasedByKeys)
{
    m_field.reportsSurroundingText = false;
    m_field.text = "hello ";
    const auto plan = typeAndReport(".cur");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->deletion, InsertionPlan::Deletion::backspaceKeys);
    EXPECT_EQ(plan->deleteCharacters, 3);
    EXPECT_EQ(plan->leftKeys, 2);
    EXPECT_EQ(m_field.text, "hello abc");
}

// How a field answers the keys typed into it.
enum class Reports {
    // Its text, once it has taken each key.
    eachKey,
    // Its text as it stood before the key it has just taken.
    oneKeyLate,
    // Nothing: the framework still holds the text of the field focused before.
    never,
    // Nothing of its own: the framework tells the last field's text when the focus comes, then no
    // text before the caret after each key (KWin, for a terminal that never sets any).
    emptyAfterEachKey,
    // One key late, and the field turns each '.' typed into ','.
    rewritesLate,
    // With each key, the text as it stood before that key, ahead of the key (GTK's fcitx module
    // over X11): the last key shows only with the next one.
    aheadOfEachKey,
    // The framework says the field keeps no surrounding text.
    none,
};

class FieldReportsTest : public ImSessionTest {
protected:
    // Types each key as the field takes it and reports it; returns the last replacement made.
    std::optional<InsertionPlan> typeInto(Reports reports, const std::string& keys)
    {
        std::optional<InsertionPlan> made;
        m_field.reportsSurroundingText = reports != Reports::none;
        m_reported.reset();
        if (reports == Reports::never) {
            m_reported = kOtherFieldsText;
        } else if (reports == Reports::emptyAfterEachKey) {
            m_reported = kOtherFieldsText;
            carryOut(m_session.surroundingTextChanged(shown()), made);
            m_reported = "";
        }
        for (const auto& key : text::graphemes(keys)) {
            const std::string before = m_field.text;
            if (reports == Reports::aheadOfEachKey) {
                carryOut(m_session.surroundingTextChanged(shown()), made);
            }
            carryOut(m_session.keyPressed(KeyInput::character, shown()), made);
            const auto outcome = m_session.typed(key, true, shown());
            carryOut(outcome, made);
            if (!outcome.withholdKey) {
                m_field.text += reports == Reports::rewritesLate && key == "." ? "," : key;
            }
            if (reports == Reports::eachKey) {
                m_reported.reset();
            } else if (reports == Reports::oneKeyLate || reports == Reports::rewritesLate) {
                m_reported = outcome.plan ? m_field.text : before;
            } else if (reports != Reports::emptyAfterEachKey) {
                continue;
            }
            carryOut(m_session.surroundingTextChanged(shown()), made);
        }
        // The typist stops: a wait for the field's text ends.
        if (m_session.awaitingConfirmation()) {
            carryOut(m_session.confirmationExpired(), made);
        }
        m_reported.reset();
        return made;
    }

    // The field as the framework tells of it: what it last reported, where that is not its text.
    FieldState shown() const
    {
        FieldState field = m_field.state();
        if (m_reported && field.hasSurroundingText) {
            field.surroundingText = *m_reported;
            field.cursor = field.anchor = static_cast<std::uint32_t>(scalarCount(*m_reported));
        }
        return field;
    }

    std::optional<std::string> m_reported;
    const std::string kOtherFieldsText = "text of the field focused before .t";
};

TEST_F(FieldReportsTest, WhatTheFieldDoesDecidesHowItIsEdited)
{
    using Deletion = InsertionPlan::Deletion;
    struct Case {
        const char* name;
        Reports reports;
        std::string keys;
        std::string result;
        std::optional<Deletion> deletion;
        std::int64_t leftKeys;
    } cases[] = {
        {"reports each key: its text is the truth", Reports::eachKey, "x .ty", "x Thank you!",
         Deletion::surroundingText, 0},
        {"reports a key late: erased by keys", Reports::oneKeyLate, "x .ty", "x Thank you!",
         Deletion::backspaceKeys, 0},
        {"reports a key late, the caret placed", Reports::oneKeyLate, "x .cur", "x abc",
         Deletion::backspaceKeys, 2},
        {"never reports (a terminal)", Reports::never, "x .ty", "x Thank you!", Deletion::backspaceKeys, 0},
        {"never reports, the caret placed", Reports::never, ".cur", "abc", Deletion::backspaceKeys, 2},
        {"tells no text after each key", Reports::emptyAfterEachKey, "x .ty", "x Thank you!",
         Deletion::backspaceKeys, 0},
        {"tells no text after each key, the caret placed", Reports::emptyAfterEachKey, ".cur", "abc",
         Deletion::backspaceKeys, 2},
        {"no surrounding text", Reports::none, "x .ty", "x Thank you!", Deletion::backspaceKeys, 0},
        {"reports that the field holds other text: left alone", Reports::rewritesLate, "x .ty", "x ,ty",
         std::nullopt, 0},
        {"reports ahead of each key, the last one then a pause", Reports::aheadOfEachKey, "x .ty",
         "x Thank you!", Deletion::surroundingText, 0},
        {"reports ahead of each key, the caret placed", Reports::aheadOfEachKey, "x .cur", "x abc",
         Deletion::surroundingText, 2},
    };
    for (const auto& c : cases) {
        m_session.focusMoved();
        m_field = Field{};
        const auto plan = typeInto(c.reports, c.keys);
        EXPECT_EQ(m_field.text, c.result) << c.name;
        EXPECT_FALSE(m_session.awaitingConfirmation()) << c.name;
        EXPECT_EQ(plan ? std::optional<Deletion>(plan->deletion) : std::nullopt, c.deletion) << c.name;
        EXPECT_EQ(plan ? plan->leftKeys : 0, c.leftKeys) << c.name;
    }
}

TEST_F(FieldReportsTest, WhatOneFieldShowedNeverCarriesOverToTheNext)
{
    // An editor shows each key; the terminal focused next never reports, the framework keeps the
    // editor's text, and even reports it once when the focus comes.
    typeInto(Reports::eachKey, "x .ty");
    ASSERT_EQ(m_field.text, "x Thank you!");
    m_session.focusMoved();
    m_field = Field{};
    m_reported = kOtherFieldsText;
    m_session.surroundingTextChanged(shown());
    const auto plan = typeInto(Reports::never, "ls .ty");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->deletion, InsertionPlan::Deletion::backspaceKeys);
    EXPECT_EQ(m_field.text, "ls Thank you!");
    // Back in a field that shows its typing, its text is waited for again.
    m_session.focusMoved();
    m_field = Field{};
    EXPECT_EQ(typeInto(Reports::eachKey, "y .ty")->deletion, InsertionPlan::Deletion::surroundingText);
    EXPECT_EQ(m_field.text, "y Thank you!");
}

TEST_F(FieldReportsTest, AFieldThatHasShownItsTypingIsWaitedForWhenItFallsBehind)
{
    typeInto(Reports::eachKey, "hi ");
    // The app is busy: the abbreviation's keys are not reported until the next key.
    for (const auto& key : text::graphemes(".ty")) {
        m_session.keyPressed(KeyInput::character, m_field.state());
        EXPECT_FALSE(m_session.typed(key, true, m_field.state()).plan);
        m_field.text += key;
    }
    EXPECT_TRUE(m_session.awaitingConfirmation());
    const auto plan = report();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->deletion, InsertionPlan::Deletion::surroundingText);
    EXPECT_EQ(m_field.text, "hi Thank you!");
}

TEST_F(FieldReportsTest, AWaitEndsWithoutAReplacementWhereTheLatestReportShowsOtherText)
{
    typeInto(Reports::eachKey, "hi ");
    // The field turns the '.' into ',' and says so; after the last key it says nothing more.
    for (const std::string key : {".", "t", "y"}) {
        m_session.keyPressed(KeyInput::character, m_field.state());
        EXPECT_FALSE(m_session.typed(key, true, m_field.state()).plan);
        m_field.text += key == "." ? "," : key;
        if (key != "y") {
            EXPECT_FALSE(report());
        }
    }
    ASSERT_TRUE(m_session.awaitingConfirmation());
    EXPECT_FALSE(m_session.confirmationExpired().plan);
    EXPECT_EQ(m_field.text, "hi ,ty");
}

TEST_F(FieldReportsTest, ATerminalGetsItsKeysBytesInTheOneCommit)
{
    // Terminals may take forwarded keys after a commit: the BackSpaces and Lefts go in it.
    const std::string kDel = "\x7F";
    const std::string kLeft = "\x1B[D";
    struct Case {
        std::string keys;
        bool flaggedTerminal;
        const char* program;
        std::string commit;
        std::int64_t backSpaceKeys;
    } cases[] = {
        {"ls .ty", true, "", kDel + kDel + "Thank you!", 0},
        {".cur", true, "", kDel + kDel + kDel + "abc" + kLeft + kLeft, 0},
        {"caf" + kEAcute, true, "", kDel + kDel + kDel + "coffee", 0},
        {"ls .ty", false, "konsole", kDel + kDel + "Thank you!", 0},
        {"ls .ty", false, "mousepad", "Thank you!", 2},
    };
    for (const auto& c : cases) {
        m_session.focusMoved();
        m_session.setProgram(c.program);
        m_field = Field{};
        std::optional<InsertionPlan> made;
        for (const auto& key : text::graphemes(c.keys)) {
            FieldState field = shown();
            field.terminal = c.flaggedTerminal;
            made = m_session.typed(key, true, field).plan;
        }
        ASSERT_TRUE(made) << c.keys;
        EXPECT_EQ(made->commitText, c.commit) << c.keys << " " << c.program;
        EXPECT_EQ(made->deleteCharacters, c.backSpaceKeys) << c.keys << " " << c.program;
        EXPECT_EQ(made->leftKeys, 0) << c.keys << " " << c.program;
    }
}

TEST_F(ImSessionTest, TextTheInputMethodCommittedIsErasedWhole)
{
    // A dead key then e: the layout's engine commits the composed letter itself.
    m_field.reportsSurroundingText = false;
    typeAndReport("caf");
    m_session.keyPressed(KeyInput::other, m_field.state());
    m_session.keyPressed(KeyInput::character, m_field.state());
    const auto outcome = m_session.typed(kEAcute, false, m_field.state());
    m_field.text += kEAcute;
    ASSERT_TRUE(outcome.plan);
    EXPECT_FALSE(outcome.withholdKey);
    EXPECT_EQ(outcome.plan->deleteCharacters, 4);
    m_field.apply(*outcome.plan);
    EXPECT_EQ(m_field.text, "coffee");
}

TEST_F(ImSessionTest, AComposedLetterJoinsTheWordTypedBeforeIt)
{
    // A dead key opens a composition; the next key goes to it and the letter comes as a commit.
    typeAndReport("caf");
    m_field.preedit = true;
    m_session.keyPressed(KeyInput::other, m_field.state());
    m_session.keyPressed(KeyInput::character, m_field.state());
    m_field.preedit = false;
    m_session.typed(kEAcute, false, m_field.state());
    m_field.text += kEAcute;
    ASSERT_TRUE(report());
    EXPECT_EQ(m_field.text, "coffee");
}

TEST_F(ImSessionTest, KeysThatMoveTheCaretOrChordsStartAfresh)
{
    for (KeyInput key : {KeyInput::lineOrNavigation, KeyInput::command}) {
        m_field.text.clear();
        m_session.reset();
        typeAndReport(".t");
        press(key);
        typeAndReport("y");
        EXPECT_EQ(m_field.text, ".ty");
    }
    // Backspace takes back one character.
    m_field.text.clear();
    typeAndReport(".tx");
    press(KeyInput::backspace);
    m_field.text.pop_back();
    typeAndReport("y");
    EXPECT_EQ(m_field.text, "Thank you!");
}

TEST_F(ImSessionTest, ANavigationKeyWhileWaitingDropsTheExpansion)
{
    fieldShowsTyping();
    m_session.typed(".", true, m_field.state());
    m_session.typed("t", true, m_field.state());
    m_session.typed("y", true, m_field.state());
    ASSERT_TRUE(m_session.awaitingConfirmation());
    press(KeyInput::lineOrNavigation);
    m_field.text = ".ty";
    EXPECT_FALSE(report());
}

TEST_F(ImSessionTest, NeverInSecretFieldsOrDuringAComposition)
{
    struct Case {
        const char* name;
        bool secret;
        bool preedit;
        std::string before;
    } cases[] = {
        {"password or PIN purpose", true, false, ""},
        {"hidden entry shown as black circles", false, false, kDot + kDot},
        {"composition open", false, true, ""},
    };
    for (const auto& c : cases) {
        m_session.reset();
        m_field = Field{c.before, true, c.preedit, c.secret};
        const auto plan = typeAndReport(".ty");
        EXPECT_FALSE(plan) << c.name;
        EXPECT_FALSE(m_session.awaitingConfirmation()) << c.name;
        // What was typed there does not count once the field is plain again.
        m_field = Field{"", true, false, false};
        EXPECT_FALSE(typeAndReport("y")) << c.name;
    }
}

TEST_F(ImSessionTest, AFieldThatSaidItIsSecretStaysSecretUntilTheFocusMoves)
{
    // A password field that shows what was typed, and reports free form from then on.
    m_field = Field{"", true, false, true};
    EXPECT_FALSE(typeAndReport("."));
    m_field.secret = false;
    EXPECT_FALSE(typeAndReport("ty"));
    // A click in the field starts afresh, in the same field.
    m_session.reset();
    m_field.text.clear();
    EXPECT_FALSE(typeAndReport(".ty"));
    EXPECT_TRUE(m_session.secretField(m_field.state()));
    m_session.focusMoved();
    m_field.text.clear();
    EXPECT_FALSE(m_session.secretField(m_field.state()));
    EXPECT_TRUE(typeAndReport(".ty"));
    EXPECT_EQ(m_field.text, "Thank you!");
}

TEST_F(ImSessionTest, PausedKeysLeaveTheBufferAlone)
{
    typeAndReport(".t");
    m_mirror.update(m_mirror.snippets(), true, true, {});
    typeAndReport("x");
    EXPECT_EQ(m_session.buffer(), ".t");
    m_mirror.update(m_mirror.snippets(), false, true, {});
    m_field.text = ".t";
    typeAndReport("y");
    EXPECT_EQ(m_field.text, "Thank you!");
}

TEST_F(ImSessionTest, NothingExpandsWithoutTheAppOrOnAnotherBackend)
{
    m_mirror.update(m_mirror.snippets(), false, false, {});
    EXPECT_FALSE(typeAndReport(".ty"));
    m_mirror.disconnect();
    m_field.text.clear();
    EXPECT_FALSE(typeAndReport(".ty"));
    EXPECT_EQ(m_field.text, ".ty");
}

TEST_F(ImSessionTest, NothingExpandsInAnExcludedProgram)
{
    m_mirror.update(m_mirror.snippets(), false, true, {"keepassxc", "featherpad"});
    struct Case {
        const char* program;
        bool expands;
    } cases[] = {
        {"featherpad", false}, {"keepassxc", false}, {"mousepad", true}, {"", true}, {"Featherpad", true}};
    for (const auto& c : cases) {
        for (const bool surrounding : {true, false}) {
            m_session.reset();
            m_session.setProgram(c.program);
            m_field = Field{"", surrounding, false, false};
            typeAndReport("a .ty");
            EXPECT_EQ(m_field.text, c.expands ? "a Thank you!" : "a .ty") << c.program << " " << surrounding;
            EXPECT_FALSE(m_session.awaitingConfirmation()) << c.program;
        }
    }
    // The list follows the app's state: without it the same program expands again.
    m_mirror.update(m_mirror.snippets(), false, true, {});
    m_session.setProgram("featherpad");
    m_field = Field{"", true, false, false};
    typeAndReport(".ty");
    EXPECT_EQ(m_field.text, "Thank you!");
}

TEST_F(ImSessionTest, ASnippetThatAsksForFieldsAsksTheAppAndEditsNothing)
{
    struct Case {
        const char* name;
        std::string keys;
        bool reportsSurroundingText;
    } cases[] = {
        {"a field of its own", ".dear", true},
        {"a field of its own, no surrounding text", ".dear", false},
        {"a field of a snippet it puts in", ".card", true},
    };
    for (const auto& c : cases) {
        m_session.reset();
        m_field = Field{"hi ", c.reportsSurroundingText};
        std::optional<Snippet> asked;
        std::optional<InsertionPlan> made;
        for (const auto& key : text::graphemes(c.keys)) {
            auto outcome = m_session.typed(key, true, m_field.state());
            EXPECT_FALSE(outcome.withholdKey) << c.name;
            carryOut(outcome, made);
            m_field.text += key;
            if (outcome.askForm) {
                asked = outcome.askForm;
            }
            carryOut(m_session.surroundingTextChanged(m_field.state()), made);
        }
        ASSERT_TRUE(asked) << c.name;
        EXPECT_EQ(asked->abbreviation, c.keys) << c.name;
        EXPECT_FALSE(made) << c.name;
        EXPECT_FALSE(m_session.awaitingConfirmation()) << c.name;
        EXPECT_EQ(m_field.text, "hi " + c.keys) << c.name;
    }
}

TEST_F(ImSessionTest, TheFilledInFormReplacesTheAbbreviationStillBeforeTheCaret)
{
    struct Case {
        const char* name;
        bool reportsSurroundingText;
        // What the field says once the focus is back, before it reports again.
        std::string shownAtFirst;
        // What it reports next, if anything.
        std::optional<std::string> reportedLater;
        // The app resets its input context before it reports.
        bool resetsMeanwhile;
        bool windowEnds;
        std::string result;
        std::optional<std::string> toldInstead = std::nullopt;
    } cases[] = {
        {"the field shows it", true, "hi .dear", std::nullopt, false, false, "hi Dear Sam, ok"},
        {"no surrounding text: BackSpaces", false, "hi .dear", std::nullopt, false, false, "hi Dear Sam, ok"},
        {"the field shows it late", true, "hi .de", "hi .dear", false, false, "hi Dear Sam, ok"},
        {"a reset before the field shows it", true, "hi .de", "hi .dear", true, false, "hi Dear Sam, ok"},
        {"the abbreviation is gone: nothing deleted", true, "hi ", std::nullopt, false, true,
         "hi Dear Sam, ok"},
        {"a terminal that tells no text: BackSpaces", true, "hi .dear", std::nullopt, false, false,
         "hi Dear Sam, ok", ""},
        {"a terminal told as the last field's text: BackSpaces", true, "hi .dear", std::nullopt, false, false,
         "hi Dear Sam, ok", "editor text"},
    };
    for (const auto& c : cases) {
        m_session.reset();
        m_field = Field{"hi ", c.reportsSurroundingText};
        m_field.toldInstead = c.toldInstead;
        std::optional<Snippet> asked;
        for (const auto& key : text::graphemes(".dear")) {
            if (auto outcome = m_session.typed(key, true, m_field.state()); outcome.askForm) {
                asked = outcome.askForm;
            }
            m_field.text += key;
            m_session.surroundingTextChanged(m_field.state());
        }
        ASSERT_TRUE(asked) << c.name;
        // The form takes the focus and gives it back.
        m_session.focusMoved();
        m_field.text = c.shownAtFirst;
        Snippet filled = *asked;
        filled.content = "Dear Sam,{cursor} ok";
        std::optional<InsertionPlan> made;
        const auto outcome = m_session.formFilled(filled, m_field.state());
        carryOut(outcome, made);
        EXPECT_EQ(outcome.awaitConfirmation, !made) << c.name;
        if (c.resetsMeanwhile) {
            m_session.reset();
            EXPECT_TRUE(m_session.awaitingConfirmation()) << c.name;
        }
        if (c.reportedLater) {
            EXPECT_FALSE(made) << c.name;
            m_field.text = *c.reportedLater;
            carryOut(m_session.surroundingTextChanged(m_field.state()), made);
        }
        if (c.windowEnds) {
            EXPECT_FALSE(made) << c.name;
            carryOut(m_session.confirmationExpired(), made);
        }
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(m_field.text, c.result) << c.name;
        EXPECT_EQ(made->leftKeys, 3) << c.name;
        EXPECT_EQ(made->snippetId, asked->id) << c.name;
        EXPECT_FALSE(m_session.awaitingConfirmation()) << c.name;
    }
}

TEST_F(ImSessionTest, AFormNeverOpensInSecretFieldsOrWhilePaused)
{
    std::optional<Snippet> asked;
    for (const auto& key : text::graphemes(".dear")) {
        if (auto outcome = m_session.typed(key, true, m_field.state()); outcome.askForm) {
            asked = outcome.askForm;
        }
    }
    ASSERT_TRUE(asked);
    m_field = Field{};
    m_session.focusMoved();
    m_field.secret = true;
    for (const auto& key : text::graphemes(".dear")) {
        EXPECT_FALSE(m_session.typed(key, true, m_field.state()).askForm);
    }
    m_field = Field{};
    m_session.focusMoved();
    m_mirror.update({snippet(".dear", "Dear {input:Name},")}, true, true, {});
    for (const auto& key : text::graphemes(".dear")) {
        EXPECT_FALSE(m_session.typed(key, true, m_field.state()).askForm);
    }
}

TEST_F(ImSessionTest, ARaisedSpellingIsConfirmedAsTypedAndTheTextFollowsIt)
{
    Snippet thanks = snippet(".ty", "thank you, {clipboard}!");
    thanks.matchCase = true;
    Snippet street = snippet("@\u00DF", "stra\u00DFe");
    street.matchCase = true;
    Snippet dear = snippet(".dr", "dear {input:Name},");
    dear.matchCase = true;
    m_mirror.update({thanks, street, dear, snippet(".no", "no")}, false, true, {});
    struct Case {
        const char* name;
        bool reportsSurroundingText;
        std::string keys;
        std::string result;
    } cases[] = {
        {"as stored", true, ".ty", "hi thank you, ann!"},
        {"a capital first letter", true, ".Ty", "hi Thank you, ann!"},
        {"capitals", true, ".TY", "hi THANK YOU, ann!"},
        {"a capital first letter, no surrounding text", false, ".Ty", "hi Thank you, ann!"},
        {"capitals with more characters than stored", true, "@SS", "hi STRASSE"},
        {"capitals with more characters, no surrounding text", false, "@SS", "hi STRASSE"},
        {"a mix of cases is no spelling", true, ".tY", "hi .tY"},
        {"a snippet that does not follow the case", true, ".No", "hi .No"},
    };
    for (const auto& c : cases) {
        m_session.focusMoved();
        m_field = Field{"hi ", c.reportsSurroundingText};
        m_clipboard = "ann";
        typeAndReport(c.keys);
        EXPECT_EQ(m_field.text, c.result) << c.name;
        EXPECT_FALSE(m_session.awaitingConfirmation()) << c.name;
    }

    // A form asked for in capitals comes back to replace the capitals, its text in capitals.
    m_session.reset();
    m_field = Field{"hi ", true};
    std::optional<Snippet> asked;
    for (const auto& key : text::graphemes(".DR")) {
        if (auto outcome = m_session.typed(key, true, m_field.state()); outcome.askForm) {
            asked = outcome.askForm;
        }
        m_field.text += key;
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->abbreviation, ".DR");
    m_session.focusMoved();
    Snippet filled = *asked;
    filled.content = "dear Sam,";
    std::optional<InsertionPlan> made;
    carryOut(m_session.formFilled(filled, m_field.state()), made);
    ASSERT_TRUE(made);
    EXPECT_EQ(m_field.text, "hi DEAR SAM,");
}

} // namespace
} // namespace wf::im
