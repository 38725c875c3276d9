/*
 * Checks five predicates on a single user-perceived character given as UTF-8. The table pairs a
 * character with one expected answer per predicate, and the one test body asks all five, so a case
 * also shows what the character is not. The classes overlap: a line feed is both newline and
 * control-only, and U+2160 is both letter and number.
 */
#include "text/CharacterClass.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace wf::text {
namespace {

struct ClassCase {
    const char* name;
    // May hold several scalars, as CR LF or a letter with its accent do.
    std::string character;
    // Covers U+0085, U+2028 and U+2029 besides the ASCII breaks from U+000A to U+000D, but not
    // U+001C.
    bool newline;
    bool tab;
    // True when all scalars are of category Cc or Cf. U+2028 and U+2029 break lines yet are Zl and
    // Zp, so they are false here; a letter with a joiner is false because of the letter.
    bool controlOnly;
    // Follows the Alphabetic property rather than the letter categories: the vowel sign U+093E
    // counts, the combining acute U+0301 alone does not.
    bool letter;
    // Goes beyond decimal digits: superscript two, one half and the numeral U+4E09 count as well.
    bool number;
};

void PrintTo(const ClassCase& c, std::ostream* out)
{
    *out << c.name;
}

class CharacterClass : public testing::TestWithParam<ClassCase> {};

TEST_P(CharacterClass, ClassifiesByItsScalars)
{
    const auto& c = GetParam();
    EXPECT_EQ(isNewline(c.character), c.newline);
    EXPECT_EQ(isTab(c.character), c.tab);
    EXPECT_EQ(isControlOnly(c.character), c.controlOnly);
    EXPECT_EQ(isLetter(c.character), c.letter);
    EXPECT_EQ(isNumber(c.character), c.number);
}

// The flags stand in the order newline, tab, controlOnly, letter, number, so Tab reads false,
// true, true, false, false. The literal of ArabicNumberSignWithDigit is split because a hex escape
// takes in as many hex digits as follow, and \x80 would swallow the 1. The byte 0xFF is not valid
// UTF-8; it reads as U+FFFD, which belongs to none of the classes.
INSTANTIATE_TEST_SUITE_P(
    Text, CharacterClass,
    testing::Values(ClassCase{"LineFeed", "\n", true, false, true, false, false},
                    ClassCase{"CarriageReturn", "\r", true, false, true, false, false},
                    ClassCase{"CrLf", "\r\n", true, false, true, false, false},
                    ClassCase{"VerticalTab", "\v", true, false, true, false, false},
                    ClassCase{"FormFeed", "\f", true, false, true, false, false},
                    ClassCase{"NextLine", "\xC2\x85", true, false, true, false, false},
                    ClassCase{"LineSeparator", "\xE2\x80\xA8", true, false, false, false, false},
                    ClassCase{"ParagraphSeparator", "\xE2\x80\xA9", true, false, false, false, false},
                    ClassCase{"Tab", "\t", false, true, true, false, false},
                    ClassCase{"Escape", "\x1B", false, false, true, false, false},
                    ClassCase{"Delete", "\x7F", false, false, true, false, false},
                    ClassCase{"FileSeparatorIsNoNewline", "\x1C", false, false, true, false, false},
                    ClassCase{"ZeroWidthJoiner", "\xE2\x80\x8D", false, false, true, false, false},
                    ClassCase{"SoftHyphen", "\xC2\xAD", false, false, true, false, false},
                    // Prepend (Cf) with a digit: one scalar outside Cc/Cf, so not control-only.
                    ClassCase{"ArabicNumberSignWithDigit",
                              "\xD8\x80"
                              "1",
                              false, false, false, false, false},
                    ClassCase{"LetterWithZwj", "a\xE2\x80\x8D", false, false, false, true, false},
                    ClassCase{"AsciiLetter", "Q", false, false, false, true, false},
                    ClassCase{"AccentedDecomposed", "e\xCC\x81", false, false, false, true, false},
                    ClassCase{"Cjk", "\xE6\xBC\xA2", false, false, false, true, false},
                    ClassCase{"LoneCombiningAcute", "\xCC\x81", false, false, false, false, false},
                    // Devanagari vowel sign AA: a mark, yet Alphabetic.
                    ClassCase{"AlphabeticMark", "\xE0\xA4\xBE", false, false, false, true, false},
                    ClassCase{"Digit", "7", false, false, false, false, true},
                    ClassCase{"ArabicIndicDigit", "\xD9\xA3", false, false, false, false, true},
                    ClassCase{"Superscript2", "\xC2\xB2", false, false, false, false, true},
                    ClassCase{"VulgarHalf", "\xC2\xBD", false, false, false, false, true},
                    ClassCase{"RomanNumeralIsBoth", "\xE2\x85\xA0", false, false, false, true, true},
                    ClassCase{"CjkNumeralIsBoth", "\xE4\xB8\x89", false, false, false, true, true},
                    ClassCase{"Underscore", "_", false, false, false, false, false},
                    ClassCase{"FullStop", ".", false, false, false, false, false},
                    ClassCase{"Space", " ", false, false, false, false, false},
                    ClassCase{"Emoji", "\xF0\x9F\x98\x80", false, false, false, false, false},
                    ClassCase{"InvalidByteIsReplacement", "\xFF", false, false, false, false, false}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace wf::text
