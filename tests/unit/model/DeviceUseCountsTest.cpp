/*
 * Checks use counts kept per device next to a snippet's total: how they are written and read,
 * which entries are dropped as invalid, and how two versions are merged. The total may be larger
 * than the sum of the device counts; the rest are uses that no device claims, and the merge treats
 * those differently.
 */
#include "model/SnippetCodec.h"
#include "model/SnippetMerge.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wf {
namespace {

using Counts = std::vector<std::pair<std::string, std::int64_t>>;

// The id is the same in each call, so that the merge sees versions of one snippet and not several
// snippets.
Snippet used(std::int64_t useCount, Counts counts)
{
    Snippet snippet{.abbreviation = ".ty", .label = "", .content = "Thanks"};
    snippet.id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    snippet.useCount = useCount;
    snippet.useCounts = std::move(counts);
    return snippet;
}

TEST(DeviceUseCountsTest, AreWrittenAfterTheTotalAndReadBackByEveryPath)
{
    // The total of 9 is more than 2 + 3, so four uses belong to no device and must not be lost on
    // the way.
    const Snippet snippet = used(9, {{"0A1B", 2}, {"FF00", 3}});
    const std::string encoded = SnippetCodec::encodeList({snippet});
    EXPECT_NE(encoded.find("    \"useCount\": 9,\n    \"useCounts\": {\"0A1B\": 2, \"FF00\": 3}\n  }"),
              std::string::npos)
        << encoded;
    const auto listed = SnippetCodec::decodeList(encoded);
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(listed));
    EXPECT_EQ(std::get<std::vector<Snippet>>(listed), std::vector<Snippet>{snippet});
    const auto single = SnippetCodec::decode(SnippetCodec::encode(snippet));
    ASSERT_TRUE(std::holds_alternative<Snippet>(single));
    EXPECT_EQ(std::get<Snippet>(single), snippet);
}

TEST(DeviceUseCountsTest, OnlyWholeCountsFromZeroUpUnderShortIdsAreRead)
{
    struct Case {
        const char* name;
        const char* member;
        Counts read;
    };
    // A bad entry is dropped by itself and the others stay. The result is sorted by id whatever
    // the order in the text. 18446744073709551615 does not fit a signed 64-bit count. When a
    // device appears twice, the 4 that is kept is both the later and the larger value.
    const Case cases[] = {
        {"sorted", R"({"B": 1, "A": 2})", {{"A", 2}, {"B", 1}}},
        {"negative", R"({"A": -1, "B": 1})", {{"B", 1}}},
        {"fraction", R"({"A": 1.5, "B": 1})", {{"B", 1}}},
        {"text", R"({"A": "3", "B": 1})", {{"B", 1}}},
        {"nested", R"({"A": {"x": 1}, "B": 1})", {{"B", 1}}},
        {"empty id", R"({"": 2, "B": 1})", {{"B", 1}}},
        {"overlong id",
         R"({"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA": 2, "B": 1})",
         {{"B", 1}}},
        {"beyond the largest", R"({"A": 18446744073709551615, "B": 1})", {{"B", 1}}},
        {"a device twice", R"({"A": 1, "A": 4})", {{"A", 4}}},
        {"not an object", R"([1, 2])", {}},
        {"nothing", R"({})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string element =
            std::string(R"({"abbreviation": ".ty", "content": "Thanks", "useCount": 3, "useCounts": )") +
            c.member + "}";
        // The whole-file path (its fast reader or the full one) and the one-snippet path agree.
        const auto listed = SnippetCodec::decodeList("[" + element + "]");
        ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(listed));
        EXPECT_EQ(std::get<std::vector<Snippet>>(listed).at(0).useCounts, c.read);
        // Faults in the device counts leave the total as it was written.
        EXPECT_EQ(std::get<std::vector<Snippet>>(listed).at(0).useCount, 3);
        const auto single = SnippetCodec::decode(element);
        ASSERT_TRUE(std::holds_alternative<Snippet>(single));
        EXPECT_EQ(std::get<Snippet>(single).useCounts, c.read);
    }
}

TEST(DeviceUseCountsTest, JoinByTheLargerCountOfEachDeviceWhateverTheBase)
{
    // Two machines grew apart from "two uses on A": A used it three more times, B four times.
    // A sync engine hands over either side's version, and "the version last read" may be either.
    const Snippet common = used(2, {{"A", 2}});
    const Snippet onA = used(5, {{"A", 5}});
    const Snippet onB = used(6, {{"A", 2}, {"B", 4}});
    struct Case {
        const char* name;
        Snippet base;
        Snippet ours;
        Snippet theirs;
    };
    // A has 5 against 2 and B has 4 against none, so each row must give A 5 and B 4. Both totals
    // are fully claimed by devices, which makes the merged total 5 + 4 = 9. Adding the gains since
    // the base would give other totals when one side is itself the base.
    const Case cases[] = {
        {"the common version as base", common, onA, onB},
        {"ours as base", onA, onA, onB},
        {"theirs as base", onB, onA, onB},
        {"the other way round", onA, onB, onA},
        {"nothing as base", used(0, {}), onB, onA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto merged =
            SnippetMerge::merge(SnippetList({c.base}).rows(), SnippetList({c.ours}).rows(), {c.theirs});
        ASSERT_EQ(merged.snippets().size(), 1U);
        EXPECT_EQ(merged.snippets()[0].useCounts, (Counts{{"A", 5}, {"B", 4}}));
        EXPECT_EQ(merged.snippets()[0].useCount, 9);
    }
}

TEST(DeviceUseCountsTest, UsesNoDeviceClaimsStillAddUpFromTheBase)
{
    // Four uses from before devices were counted; a program that counts none added two there.
    const auto merged = SnippetMerge::merge(SnippetList({used(4, {})}).rows(),
                                            SnippetList({used(5, {{"A", 1}})}).rows(), {used(6, {})});
    ASSERT_EQ(merged.snippets().size(), 1U);
    // The base has 4 unclaimed uses, ours still has 5 - 1 = 4, and theirs has 6. The unclaimed
    // part grows by theirs' 2 to 6, and the one use on A makes 7.
    EXPECT_EQ(merged.snippets()[0].useCount, 7);
    EXPECT_EQ(merged.snippets()[0].useCounts, (Counts{{"A", 1}}));
}

} // namespace
} // namespace wf
