/*
 * Tests how UTF-8 text is cut into user-perceived characters and how such text is normalised,
 * compared and shortened. Tables drive the splitting, equality and affix checks, while segmenter
 * reuse, normalisation and prefix length have plain tests. Two rules run through the cases: a
 * character is not cut inside, so half of a CR LF pair or of a flag matches nothing, and
 * canonically equivalent spellings are the same text.
 */
#include "text/Graphemes.h"

#include "text/GraphemeSegmenter.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace wf::text {
namespace {

using Characters = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string text;
    // The expected pieces in order; for invalid input they hold the replacement character U+FFFD
    // and not the bytes given, so joining them need not give the text back.
    Characters characters;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.name;
}

class GraphemeSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(GraphemeSplit, SplitsIntoUserPerceivedCharacters)
{
    const auto& c = GetParam();
    EXPECT_EQ(graphemes(c.text), c.characters);
    EXPECT_EQ(graphemeCount(c.text), static_cast<std::int64_t>(c.characters.size()));
}

// Replacement works by broken sequence, not by byte. In the bytes FF C3 the FF can start nothing
// and the C3 lacks its second byte, which gives two replacements; E2 82 is the start of one
// three-byte sequence cut short, which gives one.
INSTANTIATE_TEST_SUITE_P(
    Text, GraphemeSplit,
    testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"Ascii", "a.b", {"a", ".", "b"}},
        SplitCase{"CrLfIsOne", "a\r\n\n\r", {"a", "\r\n", "\n", "\r"}},
        SplitCase{"CombiningAccent", "e\xCC\x81x", {"e\xCC\x81", "x"}},
        SplitCase{"LoneCombiningMarkAtStart",
                  "\xCC\x81"
                  "a",
                  {"\xCC\x81", "a"}},
        SplitCase{"SkinTone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "!"}},
        // Family: man ZWJ woman ZWJ girl.
        SplitCase{"ZwjSequence",
                  "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                  {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"}},
        // Three regional indicators: a flag, then a lone indicator.
        SplitCase{"RegionalIndicatorsPair",
                  "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB",
                  {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAB"}},
        // Arabic number sign (Prepend) joins the character after it.
        SplitCase{"PrependJoinsAscii",
                  "\xD8\x80"
                  "1x",
                  {"\xD8\x80"
                   "1",
                   "x"}},
        SplitCase{"HangulJamo",
                  "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                  "a",
                  {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "a"}},
        SplitCase{"InvalidBytesBecomeReplacement",
                  "a\xFF\xC3"
                  "b",
                  {"a", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "b"}},
        SplitCase{"TruncatedSequenceIsOneReplacement",
                  "\xE2\x82"
                  "a",
                  {"\xEF\xBF\xBD", "a"}}),
    [](const auto& info) { return info.param.name; });

TEST(GraphemeSegmenter, ReusedAndCopiedSegmentersAgree)
{
    GraphemeSegmenter segmenter;
    const std::string text = "e\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    const Characters expected{"e\xCC\x81", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"};
    EXPECT_EQ(segmenter.split(text), expected);
    // A second run on the same object must not be affected by where the first one stopped.
    EXPECT_EQ(segmenter.split(text), expected);
    GraphemeSegmenter copy = segmenter;
    // The extra x shifts the boundaries by one byte, so a copy that still looked at the earlier
    // text would give other pieces.
    EXPECT_EQ(copy.split("x" + text), (Characters{"x", expected[0], expected[1]}));
    EXPECT_EQ(segmenter.count(text), 2);
}

TEST(Normalization, ComposesCanonically)
{
    // The letter and U+0301 have a composed form, U+00E9, and the result uses it; text already
    // composed passes unchanged.
    EXPECT_EQ(normalized("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(normalized("\xC3\xA9"), "\xC3\xA9");
    // Marks of different classes are reordered: dot below (220) before acute (230).
    EXPECT_EQ(normalized("q\xCC\x81\xCC\xA3"), normalized("q\xCC\xA3\xCC\x81"));
    EXPECT_EQ(normalized("plain"), "plain");
    EXPECT_EQ(normalized("\xFF"), "\xEF\xBF\xBD");
}

struct CompareCase {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
};

void PrintTo(const CompareCase& c, std::ostream* out)
{
    *out << c.name;
}

class CanonicalCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(CanonicalCompare, ComparesUnderCanonicalEquivalence)
{
    const auto& c = GetParam();
    EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal);
    // Equality has to hold in both directions, so the pair is asked again swapped.
    EXPECT_EQ(canonicallyEqual(c.b, c.a), c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Text, CanonicalCompare,
    testing::Values(CompareCase{"Same", "abc", "abc", true},
                    CompareCase{"PrecomposedAndDecomposed", "caf\xC3\xA9", "cafe\xCC\x81", true},
                    CompareCase{"CaseSensitive", "Abc", "abc", false},
                    // Compatibility forms are not canonical: the ligature fi differs from "fi".
                    CompareCase{"CompatibilityIsNotCanonical", "\xEF\xAC\x81", "fi", false},
                    CompareCase{"OhmSignIsOmega", "\xE2\x84\xA6", "\xCE\xA9", true}),
    [](const auto& info) { return info.param.name; });

struct AffixCase {
    const char* name;
    std::string text;
    std::string affix;
    bool prefix;
    bool suffix;
};

void PrintTo(const AffixCase& c, std::ostream* out)
{
    *out << c.name;
}

class Affix : public testing::TestWithParam<AffixCase> {};

TEST_P(Affix, MatchesWholeCharactersOnly)
{
    const auto& c = GetParam();
    EXPECT_EQ(hasPrefix(c.text, c.affix), c.prefix);
    EXPECT_EQ(hasSuffix(c.text, c.affix), c.suffix);
}

// DecomposedAgainstPrecomposed ends in the characters f and é, which equal the affix although its
// bytes differ, so the suffix matches; the text starts with c, so the prefix does not. In
// LfAfterCr the leading LF is a character by itself, but the final one belongs to the pair CR LF,
// so the prefix matches and the suffix fails. An empty affix matches at both ends.
INSTANTIATE_TEST_SUITE_P(
    Text, Affix,
    testing::Values(
        AffixCase{"Empty", "abc", "", true, true}, AffixCase{"Whole", "abc", "abc", true, true},
        AffixCase{"Longer", "ab", "abc", false, false}, AffixCase{"AsciiBothEnds", "aba", "a", true, true},
        AffixCase{"CaseSensitive", "Abc", "a", false, false},
        AffixCase{"DecomposedAgainstPrecomposed", "cafe\xCC\x81", "f\xC3\xA9", false, true},
        AffixCase{"PrecomposedAgainstDecomposed", "\xC3\xA9t\xC3\xA9", "e\xCC\x81", true, true},
        // "e" alone is not a character of "é" written as e + accent.
        AffixCase{"BaseWithoutItsMark", "e\xCC\x81", "e", false, false},
        AffixCase{"HalfOfCrLf", "\r\nx\r\n", "\r", false, false},
        AffixCase{"LfAfterCr", "\nx\r\n", "\n", true, false},
        AffixCase{"HalfOfFlag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAA", false, false},
        AffixCase{"SkinToneDropped", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D", false, false}),
    [](const auto& info) { return info.param.name; });

TEST(PrefixCharacters, TakesWholeCharacters)
{
    EXPECT_EQ(prefixCharacters("e\xCC\x81tude", 2), "e\xCC\x81t");
    // Two characters but three bytes: the a and the CR LF pair.
    EXPECT_EQ(prefixCharacters("a\r\nb", 2), "a\r\n");
    // A limit beyond the end gives the whole text, and zero or a negative one gives an empty
    // string.
    EXPECT_EQ(prefixCharacters("abc", 10), "abc");
    EXPECT_EQ(prefixCharacters("abc", 0), "");
    EXPECT_EQ(prefixCharacters("abc", -1), "");
}

} // namespace
} // namespace wf::text
