/*
 * Checks conversion between UTF-8 and UTF-16, and the repair of malformed text with U+FFFD, the
 * bytes EF BF BD. Malformed UTF-8 is table-driven, and each row goes through the validator, the
 * repair function and a trip through UTF-16, which must agree.
 */
#include "text/Utf.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace wf::text {
namespace {

TEST(Utf, RoundTripsEveryPlane)
{
    // One character each of one, two, three and four bytes. The last needs a surrogate pair, so 10
    // bytes correspond to 5 UTF-16 units.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string utf16 = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(utf8ToUtf16(text), utf16);
    EXPECT_EQ(utf16ToUtf8(utf16), text);
}

TEST(Utf, LoneSurrogatesBecomeReplacement)
{
    const std::u16string lone{u'a', char16_t{0xD83D}, u'b', char16_t{0xDE00}};
    EXPECT_EQ(utf16ToUtf8(lone), "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD");
}

struct BadCase {
    const char* name;
    std::string bytes;
    std::string repaired;
};

void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadUtf8 : public testing::TestWithParam<BadCase> {};

TEST_P(BadUtf8, EachBadSequenceBecomesOneReplacement)
{
    const auto& c = GetParam();
    EXPECT_FALSE(isValidUtf8(c.bytes));
    EXPECT_EQ(toValidUtf8(c.bytes), c.repaired);
    EXPECT_TRUE(isValidUtf8(toValidUtf8(c.bytes)));
    // The conversion to UTF-16 gets the unrepaired bytes, so it must substitute U+FFFD at the same
    // places as toValidUtf8.
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(c.bytes)), c.repaired);
}

// The number of replacements depends on how far a sequence could still be valid. E2 82 is a proper
// start of a three-byte character, so it yields one. ED cannot be followed by A0, so ED, A0 and 80
// yield one each.
INSTANTIATE_TEST_SUITE_P(Text, BadUtf8,
                         testing::Values(BadCase{"StrayContinuation",
                                                 "a\x80"
                                                 "b",
                                                 "a\xEF\xBF\xBD"
                                                 "b"},
                                         BadCase{"Truncated", "\xE2\x82", "\xEF\xBF\xBD"},
                                         BadCase{"Overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         BadCase{"EncodedSurrogate", "\xED\xA0\x80",
                                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         BadCase{"BeyondUnicode", "\xF4\x90\x80\x80",
                                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         BadCase{"InvalidLeadByte",
                                                 "\xFF"
                                                 "x",
                                                 "\xEF\xBF\xBD"
                                                 "x"}),
                         [](const auto& info) { return info.param.name; });

TEST(Utf, ValidTextPassesUnchanged)
{
    // Upper limits: F4 8F BF BF is U+10FFFF, the last code point, and EF BF BF is U+FFFF, a
    // noncharacter that is still well-formed.
    const std::string text = "x\xF4\x8F\xBF\xBF\xEF\xBF\xBF";
    EXPECT_TRUE(isValidUtf8(text));
    EXPECT_EQ(toValidUtf8(text), text);
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isAscii("plain\n"));
    EXPECT_FALSE(isAscii("caf\xC3\xA9"));
}

} // namespace
} // namespace wf::text
