/*
 * Checks how CaseMapping raises UTF-8 text under different locales, including letters that change
 * length or depend on the language. One table drives capitals, capitalised and applied; a second
 * drives variants, which offers raised spellings of an abbreviation only where they differ from it
 * and from each other. The last test pins the byte offsets that firstWordStart returns. A further
 * rule for either table takes just one more row.
 */
#include "text/CaseMapping.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace wf::text {
namespace {

using Form = CaseMapping::Form;

struct MappingCase {
    const char* name;
    // Full names such as tr_TR.UTF-8 and bare languages such as tr both have to select the
    // language's rules.
    const char* locale;
    std::string text;
    std::string capitals;
    // Only the start is raised and the rest stays as stored, so "Hello mcKay" comes back
    // unchanged.
    std::string capitalised;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failing row is printed as raw bytes.
void PrintTo(const MappingCase& c, std::ostream* out)
{
    *out << c.name;
}

class CaseMappingOfText : public testing::TestWithParam<MappingCase> {};

TEST_P(CaseMappingOfText, RaisesByTheLanguagesRules)
{
    const auto& c = GetParam();
    const CaseMapping mapping(c.locale);
    EXPECT_EQ(mapping.capitals(c.text), c.capitals);
    EXPECT_EQ(mapping.capitalised(c.text), c.capitalised);
    // applied picks the mapping by form and has to agree with the direct calls above, while
    // asStored hands the text back untouched.
    EXPECT_EQ(mapping.applied(Form::capitals, c.text), c.capitals);
    EXPECT_EQ(mapping.applied(Form::capitalised, c.text), c.capitalised);
    EXPECT_EQ(mapping.applied(Form::asStored, c.text), c.text);
}

// The start of a text takes title case, not capitals, and the two can differ: "ßig" gives "SSIG"
// but "Ssig", and "ǆ" has a form of its own, "ǅ". Dutch raises both letters of "ijs" to "IJs".
// Punctuation and combining marks are passed over, but a digit or an emoji counts as the start, so
// "4 january" keeps its small j. The row names become part of the test names, so they must be
// unique and hold no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Text, CaseMappingOfText,
    testing::Values(
        MappingCase{"Ascii", "en_US.UTF-8", "thank you, Ann!", "THANK YOU, ANN!", "Thank you, Ann!"},
        MappingCase{"SharpSBecomesTwoLetters", "de_DE", "straße", "STRASSE", "Straße"},
        MappingCase{"SharpSFirstTitlesAsSs", "de", "ßig", "SSIG", "Ssig"},
        MappingCase{"DottedCapitalIUnderTurkish", "tr_TR.UTF-8", "iyi ılık", "İYİ ILIK", "İyi ılık"},
        MappingCase{"DotlessCapitalIElsewhere", "en_GB", "iyi ılık", "IYI ILIK", "Iyi ılık"},
        MappingCase{"DottedCapitalIUnderAzeri", "az", "iş", "İŞ", "İş"},
        MappingCase{"NeutralRulesForC", "C", "istanbul", "ISTANBUL", "Istanbul"},
        MappingCase{"GreekFinalSigmaRaised", "en", "λόγος σας", "ΛΌΓΟΣ ΣΑΣ", "Λόγος σας"},
        MappingCase{"GreekCapitalsDropTheAccents", "el_GR.UTF-8", "λόγος", "ΛΟΓΟΣ", "Λόγος"},
        MappingCase{"TitlecaseDigraph", "", "ǆungla", "ǄUNGLA", "ǅungla"},
        MappingCase{"DutchIjStartsAsOne", "nl_NL", "ijs", "IJS", "IJs"},
        MappingCase{"PunctuationBeforeTheLetterStays", "", "\"quoted\"", "\"QUOTED\"", "\"Quoted\""},
        MappingCase{"CombiningMarkFirst", "", "\u0301abc", "\u0301ABC", "\u0301Abc"},
        MappingCase{"DecomposedLetterKeepsItsMark", "", "e\xCC\x81t\xC3\xA9", "E\xCC\x81T\xC3\x89",
                    "E\xCC\x81t\xC3\xA9"},
        MappingCase{"NumberFirstStopsTheCapital", "", "4 january", "4 JANUARY", "4 january"},
        MappingCase{"EmojiFirstStopsTheCapital", "", "\xF0\x9F\x91\x8D ok", "\xF0\x9F\x91\x8D OK",
                    "\xF0\x9F\x91\x8D ok"},
        MappingCase{"NoLetters", "", "12:30 \xE2\x86\x92", "12:30 \xE2\x86\x92", "12:30 \xE2\x86\x92"},
        MappingCase{"UncasedScript", "ja", "ありがとう", "ありがとう", "ありがとう"},
        MappingCase{"AlreadyCapitalKeepsTheRest", "", "Hello mcKay", "HELLO MCKAY", "Hello mcKay"},
        MappingCase{"Empty", "tr", "", "", ""}),
    [](const auto& info) { return info.param.name; });

struct VariantCase {
    const char* name;
    const char* locale;
    std::string abbreviation;
    // Empty for none.
    std::string capitalised;
    // Also empty when it would repeat the capitalised spelling: ".t" gives ".T" either way, so one
    // variant is left.
    std::string capitals;
};

void PrintTo(const VariantCase& c, std::ostream* out)
{
    *out << c.name;
}

class CaseMappingOfAbbreviation : public testing::TestWithParam<VariantCase> {};

TEST_P(CaseMappingOfAbbreviation, OffersEachDistinctRaisedSpelling)
{
    const auto& c = GetParam();
    // The vector starts with a stale entry, so variants has to replace what it is given; appending
    // would fail the size check below.
    std::vector<CaseMapping::Variant> variants{{Form::capitals, "left over"}};
    CaseMapping(c.locale).variants(c.abbreviation, variants);
    // Capitalised goes in before capitals, and the comparison by index makes that order part of
    // what is tested.
    std::vector<CaseMapping::Variant> expected;
    if (!c.capitalised.empty()) {
        expected.push_back({Form::capitalised, c.capitalised});
    }
    if (!c.capitals.empty()) {
        expected.push_back({Form::capitals, c.capitals});
    }
    // This has to stop the test on a mismatch, because the loop indexes variants up to the
    // expected size.
    ASSERT_EQ(variants.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(variants[i].form, expected[i].form) << i;
        EXPECT_EQ(variants[i].text, expected[i].text) << i;
    }
}

// Unlike capitalised on a text, the search for a letter here goes on past digits and emoji, so
// "1st" offers "1St". A stored spelling is compared with its own raised forms: ".Ty" already has
// its capital start and offers only ".TY".
INSTANTIATE_TEST_SUITE_P(
    Text, CaseMappingOfAbbreviation,
    testing::Values(VariantCase{"LettersAfterPunctuation", "en", ".ty", ".Ty", ".TY"},
                    VariantCase{"FirstCasedLetterAfterDigits", "en", "1st", "1St", "1ST"},
                    VariantCase{"OneLetterHasOnlyTheCapitalStart", "en", ".t", ".T", ""},
                    VariantCase{"StoredCapitalStartRaisesTheRest", "en", ".Ty", "", ".TY"},
                    VariantCase{"StoredInCapitalsHasNone", "en", ".TY", "", ""},
                    VariantCase{"StoredMixedRelativeToItself", "en", "tY", "TY", ""},
                    VariantCase{"NoCasedLetterHasNone", "en", ".12;", "", ""},
                    VariantCase{"EmojiHasNone", "", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D", "", ""},
                    VariantCase{"EmojiThenLetter", "", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X", ""},
                    VariantCase{"TurkishDottedI", "tr_TR.UTF-8", ".il", ".İl", ".İL"},
                    VariantCase{"EnglishI", "en_US.UTF-8", ".il", ".Il", ".IL"},
                    VariantCase{"DutchIj", "nl", "ij", "IJ", ""},
                    VariantCase{"SharpS", "de", "ßx", "Ssx", "SSX"},
                    VariantCase{"TitlecaseDigraphTwoVariants", "", "ǆx", "ǅx", "ǄX"},
                    VariantCase{"StoredTitlecaseDigraph", "", "ǅx", "", "ǄX"},
                    VariantCase{"CombiningMarkFirst", "", "\u0301a", "\u0301A", ""},
                    VariantCase{"GreekWithFinalSigma", "el", ".λόγος", ".Λόγος", ".ΛΟΓΟΣ"}),
    [](const auto& info) { return info.param.name; });

TEST(CaseMapping, FirstWordStartSkipsSpacesPunctuationAndMarks)
{
    // Offsets count bytes: two spaces and a three-byte quotation mark come before the h, which
    // makes 5.
    EXPECT_EQ(CaseMapping::firstWordStart("  \xE2\x80\x9Chi"), 5U);
    EXPECT_EQ(CaseMapping::firstWordStart("\u0301a"), 2U);
    // A digit starts a word just as a letter does, so only the bracket is skipped.
    EXPECT_EQ(CaseMapping::firstWordStart("(4)"), 1U);
    EXPECT_EQ(CaseMapping::firstWordStart(" .,;"), std::string::npos);
    EXPECT_EQ(CaseMapping::firstWordStart(""), std::string::npos);
}

} // namespace
} // namespace wf::text
