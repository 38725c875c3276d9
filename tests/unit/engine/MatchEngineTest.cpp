#include "engine/MatchEngine.h"

#include "engine/AbbreviationIndex.h"
#include "text/CharacterClass.h"
#include "text/Graphemes.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace wf {
namespace {

using Keys = std::vector<std::string>;

// Code points spelled out, so the tables read as text.
const std::string kAcute = "\xCC\x81";             // U+0301 combining acute accent
// The same letter as "e" followed by kAcute, but in different bytes, which the matching tests use
// to check canonical equality.
const std::string kEAcute = "\xC3\xA9";            // U+00E9
// A format character: dropped when it arrives alone, kept inside an emoji sequence.
const std::string kZwj = "\xE2\x80\x8D";           // U+200D
const std::string kMan = "\xF0\x9F\x91\xA8";       // U+1F468
const std::string kWoman = "\xF0\x9F\x91\xA9";     // U+1F469
// Two regional indicators in a row make one flag, which counts as a single character.
const std::string kRiD = "\xF0\x9F\x87\xA9";       // regional indicator D
const std::string kRiE = "\xF0\x9F\x87\xAA";       // regional indicator E
// Attaches to the character after it, so even a plain ASCII digit can become part of the previous
// character.
const std::string kDotReph = "\xE0\xB5\x8E";       // U+0D4E, a Prepend letter
// A digit outside ASCII, used to show that the word boundary follows Unicode classes.
const std::string kArabicThree = "\xD9\xA3";       // U+0663
const std::string kLineSeparator = "\xE2\x80\xA8"; // U+2028
const std::string kNextLine = "\xC2\x85";          // U+0085
const std::string kGrin = "\xF0\x9F\x98\x80";      // U+1F600

// Each key is a separate append, because a character may arrive in parts over several keystrokes
// and has to be put together in the buffer.
MatchEngine typed(const Keys& keys)
{
    MatchEngine engine;
    for (const auto& key : keys) {
        engine.append(key);
    }
    return engine;
}

// Keystrokes and the buffer they must leave.
struct AppendCase {
    const char* name;
    Keys keys;
    std::string buffer;
    // What one backspace leaves: shows where the last character begins.
    std::string afterBackspace;
};

void PrintTo(const AppendCase& c, std::ostream* out)
{
    *out << c.name;
}

class Append : public testing::TestWithParam<AppendCase> {};

TEST_P(Append, AppliesTheCharacterRules)
{
    const auto& c = GetParam();
    MatchEngine engine = typed(c.keys);
    EXPECT_EQ(engine.buffer(), c.buffer);
    engine.backspace();
    EXPECT_EQ(engine.buffer(), c.afterBackspace);
}

// In "LineFeedInsideText" the newline clears both the earlier "x" and the "a" before it, so "b" is
// left. The literal with the control bytes is split in two because a hex escape would otherwise
// take the following "b" as another digit.
INSTANTIATE_TEST_SUITE_P(
    MatchEngine, Append,
    testing::Values(
        AppendCase{"Nothing", {}, "", ""}, AppendCase{"Letters", {"a", "b", "c"}, "abc", "ab"},
        AppendCase{"LineFeedInsideText", {"x", "a\nb"}, "b", ""},
        AppendCase{"CarriageReturn", {"ab", "\r", "c"}, "c", ""},
        AppendCase{"CrLfThenText", {"ab\r\ncd"}, "cd", "c"}, AppendCase{"Tab", {"ab\tc"}, "c", ""},
        AppendCase{"LineSeparator", {"ab" + kLineSeparator + "c"}, "c", ""},
        AppendCase{"NextLine", {"ab", kNextLine}, "", ""},
        AppendCase{"VerticalTabAndFormFeed", {"a\vb", "c\fd"}, "d", ""},
        AppendCase{"NewlineAfterNonAscii", {kEAcute, "\n", "x"}, "x", ""},
        AppendCase{"EscapeDeleteDropped", {"a", "\x1B", "\x7F", "b"}, "ab", "a"},
        AppendCase{"OtherAsciiControlsDropped",
                   {"a\x01\x1C\x1F"
                    "b"},
                   "ab",
                   "a"},
        AppendCase{"LoneZwjDropped", {"a", kZwj, "b"}, "ab", "a"},
        AppendCase{"ZwjSequenceIsOneCharacter", {"a", kMan + kZwj + kWoman}, "a" + kMan + kZwj + kWoman, "a"},
        // The joiner comes with the first emoji, the second emoji arrives alone and still joins.
        AppendCase{"ZwjSequenceAcrossKeys", {"a", kMan + kZwj, kWoman}, "a" + kMan + kZwj + kWoman, "a"},
        AppendCase{"CombiningMarkMergesIntoLast", {"x", "e", kAcute}, "xe" + kAcute, "x"},
        AppendCase{"CombiningMarkFirstStandsAlone", {kAcute, "a"}, kAcute + "a", kAcute},
        AppendCase{"FlagFromTwoKeys", {"a", kRiD, kRiE}, "a" + kRiD + kRiE, "a"},
        AppendCase{"ThirdRegionalIndicatorStartsAnew", {kRiD, kRiE, kRiD}, kRiD + kRiE + kRiD, kRiD + kRiE},
        // A lone indicator pairs with the first half of a following flag, leaving the second alone.
        AppendCase{"LoneIndicatorThenFlag", {kRiD, kRiD + kRiE}, kRiD + kRiD + kRiE, kRiD + kRiD},
        AppendCase{"PrependJoinsFollowingAscii", {"a", kDotReph, "1"}, "a" + kDotReph + "1", "a"},
        // A Prepend that is also a format character is dropped when typed alone.
        AppendCase{"PrependFormatCharacterDropped", {"a", "\xD8\x80", "1"}, "a1", "a"},
        AppendCase{"HangulJamoAcrossKeys", {"\xE1\x84\x80", "\xE1\x85\xA1"}, "\xE1\x84\x80\xE1\x85\xA1", ""},
        AppendCase{"InvalidBytesReadAsReplacement", {"a", "\xFF"}, "a\xEF\xBF\xBD", "a"}),
    [](const auto& info) { return info.param.name; });

TEST(MatchEngine, KeepsTheLastCharactersAfterEveryAppend)
{
    MatchEngine engine;
    std::string all;
    // The characters run from '!' to 'q', all different and printable, so a loss at either end
    // shows in the comparison.
    for (int i = 0; i < 81; ++i) {
        const std::string key(1, static_cast<char>('!' + i));
        engine.append(key);
        all += key;
    }
    // The 81st character pushes out the first, which makes 80 the default bound.
    EXPECT_EQ(engine.buffer(), all.substr(1));

    // A mark typed on a full buffer merges, so nothing more falls off the front.
    engine.append(kAcute);
    EXPECT_EQ(engine.buffer(), all.substr(1) + kAcute);

    // One keystroke's text beyond the bound keeps its own tail.
    engine.setMaxLength(3);
    // Five characters against a bound of 3: the old text goes completely, and "v" and "w" with it.
    engine.append("vwxyz");
    EXPECT_EQ(engine.buffer(), "xyz");
    engine.setMaxLength(2);
    // Three characters against a bound of 2. The bound counts characters, not bytes: the two that
    // stay take up seven bytes.
    engine.append(kEAcute + "e" + kAcute + kGrin);
    EXPECT_EQ(engine.buffer(), "e" + kAcute + kGrin);
}

// The buffer as plain text, by the rules read literally: each character of the keystroke on its
// own, then the text re-read as a whole and cut to its last characters.
std::string appendedByModel(const std::string& buffer, const std::string& key, std::size_t maxLength)
{
    std::string text = buffer;
    // The keystroke is split on its own, before it meets the buffer. A joiner typed alone is
    // therefore dropped even when an emoji stands before it.
    for (const auto& c : text::graphemes(key)) {
        // Clears what came before but goes on with the loop, so the rest of the same keystroke is
        // kept.
        if (text::isNewline(c) || text::isTab(c)) {
            text.clear();
        } else if (!text::isControlOnly(c)) {
            text += c;
        }
    }
    // Split again after joining, since the new text may have merged with the last character of the
    // buffer.
    const auto characters = text::graphemes(text);
    std::string kept;
    // The comparison protects the unsigned subtraction, which would wrap around for a short text.
    // With 8 characters and a bound of 6 the copy starts at index 2.
    for (std::size_t i = characters.size() > maxLength ? characters.size() - maxLength : 0;
         i < characters.size(); ++i) {
        kept += characters[i];
    }
    return kept;
}

TEST(MatchEngine, AgreesWithTheTextModelOnRandomTyping)
{
    // Pieces chosen to join, clear or be dropped in many combinations, so that random keys reach
    // cases the tables do not list.
    const std::vector<std::string> pieces = {
        "a",
        "1",
        " ",
        "e",
        "\r",
        "\n",
        "\t",
        "\x1B",
        "\xFF",
        kAcute,
        kEAcute,
        kZwj,
        kMan,
        kWoman,
        kRiD,
        kRiE,
        kDotReph,
        "\xD8\x80",
        "\xE1\x84\x80",
        "\xE1\x85\xA1",
        "\xE1\x86\xA8",
        "\xEF\xBF\xBD",
        "\xF0\x9F\x8F\xBD",         // skin tone modifier
        "\xE0\xA4\x95\xE0\xA5\x8D", // Devanagari ka + virama
    };
    // A fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other values with a different one.
    std::mt19937 random(80);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    // Zero is included, so empty keystrokes are tried too.
    std::uniform_int_distribution<int> length(0, 3);
    for (int round = 0; round < 400; ++round) {
        MatchEngine engine;
        // Small enough that 30 steps of up to three pieces overflow it often, which tests the cut
        // at the front together with the joining at the end.
        engine.setMaxLength(6);
        std::string model;
        for (int step = 0; step < 30; ++step) {
            std::string key;
            for (int n = length(random); n > 0; --n) {
                key += pieces[piece(random)];
            }
            engine.append(key);
            // The model continues from its own shortened text, so characters that fell off the
            // front no longer influence how the rest is split.
            model = appendedByModel(model, key, 6);
            // Ends the test at the first difference, because later steps build on it. Round and
            // step tell where to look.
            ASSERT_EQ(engine.buffer(), model) << "round " << round << " step " << step;
            // Backspace must remove exactly the last character of the text read as a whole.
            auto characters = text::graphemes(model);
            // Erases on a copy, so the typing in the next step continues from the full buffer.
            MatchEngine erased = engine;
            // Goes back to the empty buffer one character at a time, which also checks the
            // boundaries deeper in the text, not just the last one.
            while (!characters.empty()) {
                characters.pop_back();
                erased.backspace();
                std::string rest;
                for (const auto& c : characters) {
                    rest += c;
                }
                ASSERT_EQ(erased.buffer(), rest) << "round " << round << " step " << step;
            }
        }
    }
}

TEST(MatchEngine, BackspaceRemovesWholeCharacters)
{
    MatchEngine engine;
    // A backspace with nothing in the buffer has no effect.
    engine.backspace();
    EXPECT_EQ(engine.buffer(), "");
    // Four characters set at once: "a", "b", the accented "e" and a flag. The first backspace has
    // to take both indicators of the flag, eight bytes in all.
    engine.setBuffer("ab" + std::string("e") + kAcute + kRiD + kRiE);
    engine.backspace();
    EXPECT_EQ(engine.buffer(), "abe" + kAcute);
    engine.backspace();
    EXPECT_EQ(engine.buffer(), "ab");
    engine.reset();
    EXPECT_EQ(engine.buffer(), "");
}

TEST(MatchEngine, CopiesAreIndependent)
{
    MatchEngine original = typed({"ab"});
    MatchEngine copy = original;
    copy.append("e");
    // The mark merges into the copy's "e" while the original still ends in "b". Shared state about
    // the last character would show up in one of the two.
    copy.append(kAcute);
    original.backspace();
    EXPECT_EQ(original.buffer(), "a");
    EXPECT_EQ(copy.buffer(), "abe" + kAcute);
}

// The default lets most table entries give just the abbreviation.
struct Entry {
    std::string abbreviation;
    bool enabled = true;
};

struct MatchCase {
    const char* name;
    // The order matters here, since position decides between equally long matches.
    std::vector<Entry> snippets;
    Keys keys;
    // Position of the winner in the list; -1 for none.
    int winner;
};

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << c.name;
}

// Gives each snippet a label, content and use count taken from its position, so snippets with
// equal abbreviations can still be told apart and a failure message names the one that was found.
std::vector<Snippet> listOf(const std::vector<Entry>& entries)
{
    std::vector<Snippet> list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        list.push_back(Snippet{.abbreviation = entries[i].abbreviation,
                               .label = "snippet " + std::to_string(i),
                               .content = "content " + std::to_string(i),
                               .enabled = entries[i].enabled,
                               .useCount = static_cast<std::int64_t>(i)});
    }
    return list;
}

class Match : public testing::TestWithParam<MatchCase> {};

// Runs the same search in both ways and holds them to one expected answer, so the index cannot
// drift from the plain rule.
TEST_P(Match, FindsTheWinnerByPlainRuleAndByIndex)
{
    const auto& c = GetParam();
    const auto list = listOf(c.snippets);
    const MatchEngine engine = typed(c.keys);
    const std::string before = engine.buffer();
    const auto plain = engine.match(list);
    // The index is a temporary that is gone after this line, so the result has to stand on its own
    // with an id and a position.
    const auto indexed = engine.match(AbbreviationIndex(list));
    if (c.winner < 0) {
        // The message is evaluated just on failure, when there is a value to read.
        EXPECT_FALSE(plain.has_value()) << plain->label;
        EXPECT_FALSE(indexed.has_value()) << indexed->position;
    } else {
        const auto& expected = list[static_cast<std::size_t>(c.winner)];
        // Stops before the optionals are dereferenced below.
        ASSERT_TRUE(plain.has_value());
        ASSERT_TRUE(indexed.has_value());
        EXPECT_EQ(plain->id, expected.id);
        EXPECT_EQ(*plain, expected);
        EXPECT_EQ(indexed->id, expected.id);
        EXPECT_EQ(indexed->position, static_cast<std::size_t>(c.winner));
    }
    // A search must leave the buffer as it was, whether it found something or not.
    EXPECT_EQ(engine.buffer(), before);
}

// An abbreviation that starts with a letter or digit needs the start of the buffer or some other
// kind of character before it: "brb" fires in "_brb" but not in "xbrb", while ".ty" fires right
// after "thanks". Of those that fit, the one with more characters wins, then the earlier one. In
// "ba.x" the longer "a.x" fails because of the "b", so ".x" wins. Matches cover whole characters,
// so ".e" does not fire once an accent has joined the "e".
INSTANTIATE_TEST_SUITE_P(
    MatchEngine, Match,
    testing::Values(MatchCase{"EmptyBuffer", {{".ty"}, {"a"}}, {}, -1}, MatchCase{"EmptyList", {}, {"x"}, -1},
                    MatchCase{"PunctuationRightAfterWord", {{".ty"}}, {"thanks", ".", "t", "y"}, 0},
                    MatchCase{"NotAtTheEnd", {{".ty"}}, {".tyx"}, -1},
                    MatchCase{"WordAfterSpace", {{"brb"}}, {"ok brb"}, 0},
                    MatchCase{"WordIsTheWholeBuffer", {{"brb"}}, {"b", "r", "b"}, 0},
                    MatchCase{"WordAfterLetter", {{"brb"}}, {"xbrb"}, -1},
                    MatchCase{"WordAfterDigit", {{"brb"}}, {"1brb"}, -1},
                    MatchCase{"DigitFirstAfterLetter", {{"24h"}}, {"a24h"}, -1},
                    MatchCase{"DigitFirstAfterSpace", {{"24h"}}, {" 24h"}, 0},
                    MatchCase{"WordAfterUnderscore", {{"brb"}}, {"_brb"}, 0},
                    MatchCase{"WordAfterAccentedLetter", {{"brb"}}, {"e", kAcute, "brb"}, -1},
                    MatchCase{"WordAfterArabicDigit", {{"brb"}}, {kArabicThree, "brb"}, -1},
                    MatchCase{"WordAfterEmoji", {{"brb"}}, {kGrin, "brb"}, 0},
                    MatchCase{"WordAfterNewlineEmptiedBuffer", {{"brb"}}, {"x\nbrb"}, 0},
                    MatchCase{"CaseSensitive", {{"BRB"}, {".Ty"}}, {" brb.ty"}, -1},
                    MatchCase{"DisabledNeverMatches", {{".ty", false}}, {".ty"}, -1},
                    MatchCase{"DisabledSkippedForLaterEqual", {{".ty", false}, {".ty"}}, {".ty"}, 1},
                    MatchCase{"EmptyAbbreviationNeverMatches", {{""}}, {"x"}, -1},
                    MatchCase{"LongerWinsWhenLater", {{"ty"}, {".ty"}}, {"x.ty"}, 1},
                    MatchCase{"LongerWinsWhenEarlier", {{".ty"}, {"ty"}}, {"x.ty"}, 0},
                    MatchCase{"EqualAbbreviationsEarlierWins", {{".ty"}, {".ty"}}, {".ty"}, 0},
                    MatchCase{"EqualCountEarlierWins", {{"x.ty"}, {"y.ty"}, {"x.ty"}}, {" x.ty"}, 0},
                    // The longer one fails its boundary test; the shorter still fires.
                    MatchCase{"ShorterWhenLongerFailsBoundary", {{".x"}, {"a.x"}}, {"ba.x"}, 0},
                    MatchCase{"LongerWhenBoundaryHolds", {{".x"}, {"a.x"}}, {"b a.x"}, 1},
                    MatchCase{"LongerThanBuffer", {{"abcdef"}}, {"bcdef"}, -1},
                    MatchCase{"CanonicallyEqualAbbreviations",
                              {{"caf" + kEAcute}, {"cafe" + kAcute}},
                              {"cafe", kAcute},
                              0},
                    MatchCase{"DecomposedTypingMatchesPrecomposed", {{"." + kEAcute}}, {".", "e", kAcute}, 0},
                    MatchCase{"BaseLetterWithoutItsMark", {{".e"}}, {".", "e", kAcute}, -1},
                    MatchCase{"FlagTypedInHalves", {{kRiD + kRiE}}, {"x", kRiD, kRiE}, 0},
                    MatchCase{"HalfFlagIsNoCharacter", {{kRiE}}, {kRiD, kRiE}, -1},
                    MatchCase{"PrependSwallowsDigit", {{"1"}}, {kDotReph, "1"}, -1},
                    MatchCase{"LoneMarkAtBufferStart", {{kAcute + "x"}}, {kAcute, "x"}, 0},
                    MatchCase{"InvalidBytesMatchAsReplacement", {{".\xFF"}}, {".", "\xEF\xBF\xBD"}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(MatchEngine, AbbreviationBeyondTheBoundNeverMatches)
{
    std::string eighty;
    // The characters '!' to 'p', which do not include the '~' added below. Starting with
    // punctuation, the abbreviation needs no word boundary.
    for (int i = 0; i < 80; ++i) {
        eighty += static_cast<char>('!' + i);
    }
    const auto list = listOf({{eighty + "~"}, {eighty}});
    MatchEngine engine;
    // Of the 81 characters the buffer keeps the last 80. The first entry is now longer than the
    // buffer, and the second does not stand at its end because of the '~'.
    for (char c : eighty + "~") {
        engine.append(std::string(1, c));
    }
    EXPECT_FALSE(engine.match(list).has_value());
    EXPECT_FALSE(engine.match(AbbreviationIndex(list)).has_value());

    // Exactly 80 characters fit, so an abbreviation as long as the bound still matches.
    engine.setBuffer(eighty);
    EXPECT_EQ(engine.match(list)->id, list[1].id);
    EXPECT_EQ(engine.match(AbbreviationIndex(list))->id, list[1].id);
}

// Snippets that follow the typed case, under one locale's rules.
struct CaseEntry {
    std::string abbreviation;
    bool matchCase = true;
};

struct TypedCaseMatch {
    const char* name;
    const char* locale;
    std::vector<CaseEntry> snippets;
    std::string keys;
    int winner;
    text::CaseMapping::Form form = text::CaseMapping::Form::asStored;
    std::int64_t characters = 0;
};

void PrintTo(const TypedCaseMatch& c, std::ostream* out)
{
    *out << c.name;
}

class TypedCase : public testing::TestWithParam<TypedCaseMatch> {};

TEST_P(TypedCase, MatchesEachSpellingByPlainRuleAndByIndex)
{
    const auto& c = GetParam();
    std::vector<Snippet> list;
    for (const auto& entry : c.snippets) {
        list.push_back(Snippet{.abbreviation = entry.abbreviation,
                               .label = "",
                               .content = std::to_string(list.size()),
                               .matchCase = entry.matchCase});
    }
    const text::CaseMapping rules(c.locale);
    MatchEngine engine;
    engine.setCaseMapping(rules);
    engine.append(c.keys);
    const auto plain = engine.matchInList(list);
    const auto indexed = engine.match(AbbreviationIndex(list, rules));
    if (c.winner < 0) {
        EXPECT_FALSE(plain.has_value());
        EXPECT_FALSE(indexed.has_value());
        return;
    }
    ASSERT_TRUE(plain.has_value());
    ASSERT_TRUE(indexed.has_value());
    EXPECT_EQ(plain->snippet.id, list[static_cast<std::size_t>(c.winner)].id);
    EXPECT_EQ(indexed->position, static_cast<std::size_t>(c.winner));
    EXPECT_EQ(plain->form, c.form);
    EXPECT_EQ(indexed->form, c.form);
    EXPECT_EQ(plain->characters, c.characters);
    EXPECT_EQ(indexed->characters, c.characters);
}

using enum text::CaseMapping::Form;

INSTANTIATE_TEST_SUITE_P(
    MatchEngine, TypedCase,
    testing::Values(
        TypedCaseMatch{"AsStored", "en", {{".ty"}}, " .ty", 0, asStored, 3},
        TypedCaseMatch{"CapitalFirstLetter", "en", {{".ty"}}, " .Ty", 0, capitalised, 3},
        TypedCaseMatch{"AllCapitals", "en", {{".ty"}}, " .TY", 0, capitals, 3},
        TypedCaseMatch{"OtherMixRefused", "en", {{".ty"}}, " .tY", -1},
        TypedCaseMatch{"UnmarkedStaysCaseSensitive", "en", {{".ty", false}}, " .Ty", -1},
        TypedCaseMatch{"StoredCapitalRaisedToAllCapitals", "en", {{".Ty"}}, " .TY", 0, capitals, 3},
        TypedCaseMatch{"StoredCapitalNeverLowered", "en", {{".Ty"}}, " .ty", -1},
        TypedCaseMatch{"NoCasedLetterOnlyAsStored", "en", {{".12"}}, " .12", 0, asStored, 3},
        TypedCaseMatch{"WordBoundaryHoldsForSpellings", "en", {{"brb"}}, "xBRB", -1},
        TypedCaseMatch{"SpellingAfterSpace", "en", {{"brb"}}, "x BRB", 0, capitals, 3},
        TypedCaseMatch{
            "EarlierSnippetOfThatSpellingWins", "en", {{".Ty", false}, {".ty"}}, ".Ty", 0, asStored, 3},
        TypedCaseMatch{
            "EarlierSpellingWinsOverLaterStored", "en", {{".ty"}, {".Ty", false}}, ".Ty", 0, capitalised, 3},
        TypedCaseMatch{
            "LongerStoredWinsOverShorterSpelling", "en", {{"y"}, {"tY", false}}, " tY", 1, asStored, 2},
        TypedCaseMatch{"SharpSInCapitalsHasMoreCharacters", "de", {{".\xC3\x9F"}}, " .SS", 0, capitals, 3},
        TypedCaseMatch{"SharpSInTitleCase", "de", {{"\xC3\x9Fx"}}, " Ssx", 0, capitalised, 3},
        TypedCaseMatch{"DottedCapitalIUnderTurkish", "tr_TR.UTF-8", {{".il"}}, " .\xC4\xB0L", 0, capitals, 3},
        TypedCaseMatch{"PlainCapitalIIsNoTurkishSpelling", "tr_TR.UTF-8", {{".il"}}, " .IL", -1},
        TypedCaseMatch{"PlainCapitalIElsewhere", "en_US.UTF-8", {{".il"}}, " .IL", 0, capitals, 3},
        TypedCaseMatch{"TitlecaseDigraph", "", {{"\xC7\x86x"}}, " \xC7\x85x", 0, capitalised, 2},
        TypedCaseMatch{"DigraphInCapitals", "", {{"\xC7\x86x"}}, " \xC7\x84X", 0, capitals, 2},
        TypedCaseMatch{"DecomposedSpellingMatches", "", {{".\xC3\xA9"}}, " .E\xCC\x81", 0, capitalised, 2}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace wf
