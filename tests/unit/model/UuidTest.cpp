/*
 * Tests the text form of Uuid and the random ids it makes. A table of strings goes through parse,
 * each either read and written back in upper case or refused, and a loop over random ids checks
 * their fixed bits, their round trip through text and that none repeats.
 */
#include "model/Uuid.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>

namespace wf {
namespace {

struct ParseCase {
    const char* name;
    std::string text;
    // The upper-case form it reads as; empty when it must be refused.
    std::string expected;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class UuidParse : public testing::TestWithParam<ParseCase> {};

TEST_P(UuidParse, ReadsTheHyphenatedFormInEitherCase)
{
    const auto& c = GetParam();
    const auto parsed = Uuid::parse(c.text);
    if (c.expected.empty()) {
        EXPECT_FALSE(parsed.has_value());
    } else {
        // Stops here on a refusal, since the next line dereferences the result.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toString(), c.expected);
    }
}

// HyphenMoved, DigitForHyphen and NotHex keep the right length of 36 characters, so a length check
// alone would let them through; they must fail on a position or a digit.
INSTANTIATE_TEST_SUITE_P(
    Model, UuidParse,
    testing::Values(
        ParseCase{"Upper", "0F8FAD5B-D9CB-469F-A165-70867728950E", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        ParseCase{"Lower", "0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        ParseCase{"Mixed", "0f8FaD5b-D9cb-469F-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        ParseCase{"AnyVersion", "00000000-0000-0000-0000-000000000000",
                  "00000000-0000-0000-0000-000000000000"},
        ParseCase{"Empty", "", ""}, ParseCase{"OneShort", "0F8FAD5B-D9CB-469F-A165-70867728950", ""},
        ParseCase{"OneLong", "0F8FAD5B-D9CB-469F-A165-70867728950EE", ""},
        ParseCase{"NoHyphens", "0F8FAD5BD9CB469FA16570867728950E", ""},
        ParseCase{"HyphenMoved", "0F8FAD5-BD9CB-469F-A165-70867728950E", ""},
        ParseCase{"DigitForHyphen", "0F8FAD5B0D9CB-469F-A165-70867728950E", ""},
        ParseCase{"NotHex", "0F8FAD5B-D9CB-469F-A165-70867728950G", ""},
        ParseCase{"Braces", "{0F8FAD5B-D9CB-469F-A165-70867728950}", ""},
        ParseCase{"Spaces", " 0F8FAD5B-D9CB-469F-A165-7086772895E ", ""}),
    [](const auto& info) { return info.param.name; });

TEST(Uuid, RandomIdsAreVersionFourAndDistinct)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        // The high half of byte 6 holds the version: 0x4F >> 4 is 4.
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        // The top two bits of byte 8 hold the variant, binary 10, so the byte lies in 0x80 to
        // 0xBF: 0xA1 >> 6 is 2.
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        EXPECT_EQ(Uuid::parse(id.toString()), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000U);
}

} // namespace
} // namespace wf
