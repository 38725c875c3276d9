/*
 * Pins down how SnippetCodec turns JSON into snippets and back. Two parameterised tables drive the
 * reading side: one varies the members of a single object and sends it through both decode and
 * decodeList, the other feeds whole files to decodeList and compares the exact error text. The
 * plain tests that follow cover string escapes, extreme nesting, the round trip, the exact bytes
 * written and the repair of broken UTF-8. Both readers return a variant, so a test has to
 * establish which alternative is held before it takes a value out.
 */
#include "model/SnippetCodec.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace wf {
namespace {

// The AllMembers case supplies this id in lower case, so comparing with toString() also shows that
// ids are printed in upper case.
constexpr const char* kIdUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Writes all the openers and then all the closers, so nested("[", 3, "]") gives "[[[]]]". The
// exact size is reserved first because one test asks for a million levels. With an opener such as
// {"a": the innermost object has no value, so that text is not valid JSON at its centre.
std::string nested(const std::string& open, std::size_t levels, const std::string& close)
{
    std::string text;
    text.reserve(levels * (open.size() + close.size()));
    for (std::size_t i = 0; i < levels; ++i) {
        text += open;
    }
    for (std::size_t i = 0; i < levels; ++i) {
        text += close;
    }
    return text;
}

// Folds both outcomes into one string, so a table row can expect success by naming "(decoded)" in
// place of an error message. It also serves as a failure message, since it does not throw
// whichever alternative is held.
std::string errorOf(const std::variant<std::vector<Snippet>, DecodeError>& result)
{
    const auto* error = std::get_if<DecodeError>(&result);
    return error == nullptr ? "(decoded)" : error->description;
}

struct MemberCase {
    const char* name;
    std::string json;
    // Empty when the object must decode to the fields below.
    std::string error;
    // The defaults from here on are what a snippet gets when the member is absent or has an
    // unusable value, so a row only spells out what differs from them.
    std::string label = "";
    bool enabled = true;
    std::int64_t useCount = 0;
    // Empty when a fresh id is expected.
    std::string id = "";
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of MemberCase. Without it the listing would show a dump of the struct instead
// of the case name.
void PrintTo(const MemberCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetDecode : public testing::TestWithParam<MemberCase> {};

// Runs one object through both readers and holds them to the same expectations, so a rule changed
// in only one of them fails here. The id is compared only when the row names one; otherwise two
// reads of the same text must give different ids.
TEST_P(SnippetDecode, FollowsTheMemberRules)
{
    const auto& c = GetParam();
    const auto result = SnippetCodec::decode(c.json);
    // A file reads each element as the text is read, through its own quick path.
    const auto listed = SnippetCodec::decodeList("[" + c.json + "]");
    if (!c.error.empty()) {
        ASSERT_TRUE(std::holds_alternative<DecodeError>(result)) << c.json;
        EXPECT_EQ(std::get<DecodeError>(result).description, c.error);
        // Only the kind of outcome is compared for the list, because its message names the
        // element: "element 2: ..." where the single reader gives the bare fault.
        EXPECT_TRUE(std::holds_alternative<DecodeError>(listed));
        return;
    }
    // The streamed std::get runs only when the assertion fails, which is when the variant does
    // hold a DecodeError. Moved out of the macro it would throw on success.
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(listed))
        << std::get<DecodeError>(listed).description;
    ASSERT_EQ(std::get<std::vector<Snippet>>(listed).size(), 1U);
    const Snippet& element = std::get<std::vector<Snippet>>(listed).front();
    EXPECT_EQ(element.label, c.label);
    EXPECT_EQ(element.enabled, c.enabled);
    EXPECT_EQ(element.useCount, c.useCount);
    if (!c.id.empty()) {
        EXPECT_EQ(element.id.toString(), c.id);
    }
    // A fatal assertion leaves the test body at once, so the std::get below cannot be reached with
    // the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<Snippet>(result)) << std::get<DecodeError>(result).description;
    const auto& snippet = std::get<Snippet>(result);
    EXPECT_EQ(snippet.abbreviation, ".a");
    EXPECT_EQ(snippet.content, "body");
    EXPECT_EQ(snippet.label, c.label);
    EXPECT_EQ(snippet.enabled, c.enabled);
    EXPECT_EQ(snippet.useCount, c.useCount);
    if (!c.id.empty()) {
        EXPECT_EQ(snippet.id.toString(), c.id);
    } else {
        // A fresh id each time the same text is read.
        const auto again = SnippetCodec::decode(c.json);
        ASSERT_TRUE(std::holds_alternative<Snippet>(again));
        EXPECT_NE(std::get<Snippet>(again).id, snippet.id);
    }
}

// Builds an object with both required members already valid, so a row can vary the optional ones
// alone. The values ".a" and "body" are the ones the test body checks. The comma is added only
// when there is something after it, as JSON allows no trailing comma.
std::string with(const std::string& members)
{
    return R"({"abbreviation": ".a", "content": "body")" + (members.empty() ? "" : ", " + members) + "}";
}

// Optional members with an unusable value fall back to their defaults, while a bad required member
// is an error. A use count is taken when its value is whole and fits in 64 signed bits: 3.0 gives
// 3 and 1e3 gives 1000, but 3.5, 9223372036854775808 (one above the maximum) and 1e19 all give 0.
// Numbers too large for a double, such as 1e400, must not spoil the object either.
// FirstBadMemberIsNamed has "content" first in the text yet expects "abbreviation" to be named, so
// the order of checking is fixed and not that of the text.
INSTANTIATE_TEST_SUITE_P(
    Model, SnippetDecode,
    testing::Values(
        MemberCase{"OnlyRequired", with(""), ""},
        MemberCase{"AllMembers",
                   with(R"("id": "0f8fad5b-d9cb-469f-a165-70867728950e", "label": "L", "enabled": false,
                          "useCount": 7)"),
                   "", "L", false, 7, kIdUpper},
        MemberCase{"IdNull", with(R"("id": null)"), ""}, MemberCase{"IdNumber", with(R"("id": 12)"), ""},
        MemberCase{"IdNotUuid", with(R"("id": "0F8FAD5B-D9CB-469F-A165")"), ""},
        MemberCase{"LabelNull", with(R"("label": null)"), ""},
        MemberCase{"LabelNumber", with(R"("label": 5)"), ""},
        MemberCase{"EnabledZero", with(R"("enabled": 0)"), "", "", true},
        MemberCase{"EnabledOneIsNoBoolean", with(R"("enabled": 1, "label": "x")"), "", "x", true},
        MemberCase{"EnabledFalseText", with(R"("enabled": "false")"), "", "", true},
        MemberCase{"EnabledNull", with(R"("enabled": null)"), "", "", true},
        MemberCase{"UseCountDigitsText", with(R"("useCount": "12")"), "", "", true, 0},
        MemberCase{"UseCountNegative", with(R"("useCount": -2)"), "", "", true, -2},
        MemberCase{"UseCountFraction", with(R"("useCount": 3.5)"), "", "", true, 0},
        MemberCase{"UseCountWholeFloat", with(R"("useCount": 3.0)"), "", "", true, 3},
        MemberCase{"UseCountExponent", with(R"("useCount": 1e3)"), "", "", true, 1000},
        MemberCase{"UseCountMax", with(R"("useCount": 9223372036854775807)"), "", "", true, kMax},
        MemberCase{"UseCountMin", with(R"("useCount": -9223372036854775808)"), "", "", true, kMin},
        MemberCase{"UseCountAboveMax", with(R"("useCount": 9223372036854775808)"), "", "", true, 0},
        MemberCase{"UseCountBelowMin", with(R"("useCount": -9223372036854775809)"), "", "", true, 0},
        MemberCase{"UseCountBeyondUnsigned", with(R"("useCount": 18446744073709551616)"), "", "", true, 0},
        MemberCase{"UseCountBeyondDouble", with(R"("useCount": 1e400)"), "", "", true, 0},
        MemberCase{"UseCountFloatTooLarge", with(R"("useCount": 1e19)"), "", "", true, 0},
        MemberCase{"UseCountBool", with(R"("useCount": true)"), "", "", true, 0},
        MemberCase{"OtherMembersIgnored",
                   with(R"("Label": "no", "extra": {"deep": [[1, 2], {"x": null}]}, "LABEL": 1)"), ""},
        MemberCase{"OverflowingNumberInIgnoredMember", with(R"("x": [-2e999, 1e400])"), ""},
        MemberCase{"LastDuplicateWins", with(R"("label": "first", "label": "second")"), "", "second"},
        MemberCase{"NoContent", R"({"abbreviation": ".a"})", R"("content" is missing)"},
        MemberCase{"AbbreviationNull", R"({"abbreviation": null, "content": "b"})",
                   R"("abbreviation" is not a text (it is null))"},
        MemberCase{"AbbreviationCapitalised", R"({"Abbreviation": ".a", "content": "b"})",
                   R"("abbreviation" is missing)"},
        MemberCase{"ContentList", R"({"abbreviation": ".a", "content": ["b"]})",
                   R"("content" is not a text (it is a list))"},
        MemberCase{"ContentBeyondDouble", R"({"abbreviation": ".a", "content": 1e400})",
                   R"("content" is not a text (it is a number))"},
        MemberCase{"FirstBadMemberIsNamed", R"({"content": false, "abbreviation": {}})",
                   R"("abbreviation" is not a text (it is an object))"},
        MemberCase{"NotAnObject", R"(["abbreviation", "content"])",
                   "the text is not a snippet object (it is a list)"}),
    [](const auto& info) { return info.param.name; });

struct FileCase {
    const char* name;
    std::string json;
    // The exact message, or "(decoded)" when the file must be accepted; unlike in MemberCase, an
    // empty string does not stand for success.
    std::string error;
};

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetFileDecode : public testing::TestWithParam<FileCase> {};

// Messages are compared whole, so rewording one in the codec means changing its rows here too.
TEST_P(SnippetFileDecode, NamesTheFaultInWordsTheUserCanActOn)
{
    EXPECT_EQ(errorOf(SnippetCodec::decodeList(GetParam().json)), GetParam().error);
}

// This is 38 bytes long, and the byte positions expected below are counted from that. Changing its
// length shifts the positions in MissingValue and Truncated.
const std::string kGood = R"({"abbreviation": ".a", "content": "b"})";

INSTANTIATE_TEST_SUITE_P(
    Model, SnippetFileDecode,
    testing::Values(
        FileCase{"Empty", "", "the file is empty"}, FileCase{"Blank", " \n\t ", "the file is empty"},
        FileCase{"TopLevelObject", R"({"snippets": []})",
                 "the file does not hold a list of snippets: its top level is an object"},
        FileCase{"TopLevelText", R"("[]")",
                 "the file does not hold a list of snippets: its top level is a text"},
        FileCase{"TopLevelNull", "null", "the file does not hold a list of snippets: its top level is null"},
        FileCase{"MissingValue", "[\n" + kGood + ",\n  {\"abbreviation\": }\n]",
                 "the file is not valid JSON (at line 3, byte 62)"},
        FileCase{"TrailingText", "[] x", "the file is not valid JSON (at line 1, byte 4)"},
        FileCase{"Truncated", "[" + kGood + ", {\"abbre",
                 "the file ends in the middle of its JSON (at line 1, byte 48)"},
        FileCase{"BadUtf8", "[{\"abbreviation\": \"\xFF\", \"content\": \"b\"}]",
                 "the file is not UTF-8 text (at line 1, byte 20)"},
        FileCase{"ThirdLacksContent", "[" + kGood + "," + kGood + R"(, {"abbreviation": ".c"}])",
                 R"(element 3: "content" is missing)"},
        FileCase{"SecondAbbreviationNumber", "[" + kGood + R"(, {"abbreviation": 2, "content": "b"}])",
                 R"(element 2: "abbreviation" is not a text (it is a number))"},
        FileCase{"ElementNotObject", "[" + kGood + ", 5]",
                 "element 2 is not a snippet object (it is a number)"},
        FileCase{"ElementIsList", "[" + kGood + ", [" + kGood + "]]",
                 "element 2 is not a snippet object (it is a list)"},
        FileCase{"EarliestFaultWins", "[" + kGood + ", {}, x", R"(element 2: "abbreviation" is missing)"},
        // The list and the object are two levels; 98 more reach the limit, 99 pass it.
        FileCase{"NestedOnePastTheLimit",
                 R"([{"abbreviation": ".a", "content": "b", "x": )" + nested("[", 99, "]") + "}]",
                 "element 1 is nested too deeply (more than 100 levels)"},
        FileCase{"NestedToTheLimit",
                 R"([{"abbreviation": ".a", "content": "b", "x": )" + nested("[", 98, "]") + "}]",
                 "(decoded)"},
        FileCase{"EmptyList", " [ ] ", "(decoded)"},
        FileCase{"ByteOrderMark", "\xEF\xBB\xBF[" + kGood + "]", "(decoded)"}),
    [](const auto& info) { return info.param.name; });

TEST(SnippetCodec, AFileReadsEveryEscapeAndCharacterAsTheTextDoes)
{
    // The raw literals keep their backslashes, so the codec sees JSON escapes, whereas the fourth
    // text holds the same characters as the first in plain UTF-8 bytes. The last two contain half
    // a surrogate pair, which stands for no character by itself.
    const std::vector<std::string> texts{R"(caf\u00e9 \ud83d\ude00)", R"(\"\\\/\b\f\n\r\t)",
                                         R"(nul \u0000 end)",         "caf\xC3\xA9 \xF0\x9F\x98\x80",
                                         R"(lone \ud800 half)",       R"(\udc00)"};
    for (const std::string& text : texts) {
        const std::string object =
            R"({"abbreviation": ".a", "content": ")" + text + R"(", "label": ")" + text + "\"}";
        const auto single = SnippetCodec::decode(object);
        // The object appears twice so that text carried over from one element into the next would
        // show up as a difference.
        const auto listed = SnippetCodec::decodeList("[" + object + ", " + object + "]");
        // Whether a text is accepted is not fixed here, only that both readers agree on it. That
        // agreement also makes the std::get on the list valid inside the branch below.
        ASSERT_EQ(std::holds_alternative<Snippet>(single),
                  std::holds_alternative<std::vector<Snippet>>(listed))
            << text;
        if (const auto* snippet = std::get_if<Snippet>(&single)) {
            for (const Snippet& element : std::get<std::vector<Snippet>>(listed)) {
                EXPECT_EQ(element.content, snippet->content) << text;
                EXPECT_EQ(element.label, snippet->label) << text;
            }
        }
    }
}

// The fault must be found from the outermost levels alone. A bare nest of lists already fails at
// its first element and a nest of objects at its top level, so neither gets as far as the depth
// limit.
TEST(SnippetCodec, AMillionLevelsOfNestingAreRefusedWithoutBeingBuilt)
{
    constexpr std::size_t kLevels = 1000000;
    EXPECT_EQ(errorOf(SnippetCodec::decodeList(nested("[", kLevels, "]"))),
              "element 1 is not a snippet object (it is a list)");
    EXPECT_EQ(errorOf(SnippetCodec::decodeList(nested(R"({"a":)", kLevels, "}"))),
              "the file does not hold a list of snippets: its top level is an object");
    // The list and the object use two levels, so the 99th of the million brackets passes the limit
    // of 100. The good first element shows that the count belongs to the element at fault.
    EXPECT_EQ(
        errorOf(SnippetCodec::decodeList("[" + kGood + R"(, {"x": )" + nested("[", kLevels, "]") + "}]")),
        "element 2 is nested too deeply (more than 100 levels)");
    // The innermost object lacks a value, but the depth limit is met long before that point, so
    // the nesting is what gets reported.
    EXPECT_EQ(errorOf(SnippetCodec::decodeList("[" + kGood + R"(, {"x": )" +
                                               nested(R"({"y":)", kLevels, "}") + "}]")),
              "element 2 is nested too deeply (more than 100 levels)");
}

TEST(SnippetCodec, ListRoundTripKeepsEverySnippetWithItsId)
{
    // The values sit at the edges of the format: empty strings, control characters, characters of
    // two and four bytes, and both ends of the use count range. The text with a zero byte passes
    // its length of 10, because the constructor that takes only a pointer would stop at "nul".
    // Designated initialisers must follow the order in which the members are declared.
    const std::vector<Snippet> snippets{
        Snippet{.abbreviation = ".sig",
                .label = "Signature",
                .content = "Best,\n\tMe \"quoted\" \\ / {cursor}",
                .enabled = false,
                .useCount = -2,
                .html = "<p><b>Best,</b><br>\tMe &quot;quoted&quot; {cursor}</p>",
                .matchCase = true},
        Snippet{.abbreviation = "", .label = "", .content = "", .enabled = true, .useCount = kMax},
        Snippet{.abbreviation = "\xC3\xA9\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
                .label = "\x01\x1F\x7F",
                .content = std::string("nul\0inside", 10),
                .enabled = true,
                .useCount = kMin},
    };
    const auto decoded = SnippetCodec::decodeList(SnippetCodec::encodeList(snippets));
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(decoded)) << errorOf(decoded);
    EXPECT_EQ(std::get<std::vector<Snippet>>(decoded), snippets);
}

// Fixes the output byte for byte: keys in alphabetical order, two spaces of indent, a final line
// break even for an empty list. Accented characters stay as UTF-8 while the line break in the
// content is escaped. The unset html and matchCase do not appear.
TEST(SnippetCodec, WritesEveryMemberSortedAndPrettyPrinted)
{
    Snippet snippet{.abbreviation = ".caf\xC3\xA9", .label = "", .content = "line\nnext"};
    // A fixed id makes the output predictable. It is parsed from lower case and expected in upper
    // case below.
    snippet.id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(SnippetCodec::encodeList({snippet}), "[\n"
                                                   "  {\n"
                                                   "    \"abbreviation\": \".caf\xC3\xA9\",\n"
                                                   "    \"content\": \"line\\nnext\",\n"
                                                   "    \"enabled\": true,\n"
                                                   "    \"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\",\n"
                                                   "    \"label\": \"\",\n"
                                                   "    \"useCount\": 0\n"
                                                   "  }\n"
                                                   "]\n");
    EXPECT_EQ(SnippetCodec::encodeList(std::vector<Snippet>{}), "[]\n");
}

// When set, the two members take their alphabetical places, html after enabled and matchCase after
// label, instead of being appended at the end.
TEST(SnippetCodec, WritesTheOptionalMembersOnlyWhenSet)
{
    Snippet snippet{
        .abbreviation = ".b", .label = "", .content = "bold", .html = "<b>bold</b>", .matchCase = true};
    snippet.id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(SnippetCodec::encodeList({snippet}), "[\n"
                                                   "  {\n"
                                                   "    \"abbreviation\": \".b\",\n"
                                                   "    \"content\": \"bold\",\n"
                                                   "    \"enabled\": true,\n"
                                                   "    \"html\": \"<b>bold</b>\",\n"
                                                   "    \"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\",\n"
                                                   "    \"label\": \"\",\n"
                                                   "    \"matchCase\": true,\n"
                                                   "    \"useCount\": 0\n"
                                                   "  }\n"
                                                   "]\n");
    // Read one at a time too, not only through the whole-file path.
    const auto decoded =
        SnippetCodec::decode(R"({"abbreviation": ".b", "content": "bold", "html": "<b>bold</b>",
                                                 "matchCase": true})");
    ASSERT_TRUE(std::holds_alternative<Snippet>(decoded));
    EXPECT_EQ(std::get<Snippet>(decoded).html, "<b>bold</b>");
    EXPECT_TRUE(std::get<Snippet>(decoded).matchCase);
}

// The byte FF cannot occur in UTF-8. Writing replaces it with U+FFFD, the bytes EF BF BD, so the
// result can be read again, though the original byte is lost. Reading is stricter: the BadUtf8 row
// expects a file with the same byte to be refused.
TEST(SnippetCodec, TextThatIsNotUtf8IsWrittenWithReplacementCharacters)
{
    const Snippet snippet{.abbreviation = "a\xFF", .label = "", .content = "b"};
    const auto decoded = SnippetCodec::decode(SnippetCodec::encode(snippet));
    ASSERT_TRUE(std::holds_alternative<Snippet>(decoded));
    EXPECT_EQ(std::get<Snippet>(decoded).abbreviation, "a\xEF\xBF\xBD");
}

} // namespace
} // namespace wf
