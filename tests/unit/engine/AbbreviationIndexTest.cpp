#include "engine/AbbreviationIndex.h"

#include "engine/MatchEngine.h"
#include "text/CaseMapping.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace wf {
namespace {

// Pieces from which abbreviations and keystrokes are drawn: few enough that collisions, shared
// tails and equal abbreviations are common.
const std::vector<std::string> kPieces = {
    "a",
    "b",
    "A",
    "1",
    ".",
    "_",
    " ",
    "e",
    "\xCC\x81",         // combining acute
    "\xC3\xA9",         // precomposed e acute
    "e\xCC\x81",        // e + combining acute
    "\xCC\xA3",         // combining dot below
    "\xF0\x9F\x87\xA9", // regional indicator D
    "\xF0\x9F\x87\xAA", // regional indicator E
    "\xE2\x80\x8D",     // zero-width joiner
    "\xF0\x9F\x91\xA8", // man
    "\xD8\x80",         // Arabic number sign (Prepend, format)
    "\xE0\xB5\x8E",     // Malayalam dot reph (Prepend, letter)
    "\xD9\xA3",         // Arabic-indic three
    "\xE2\x85\xA0",     // Roman numeral one
    "\n",
    "\t",
    "\x1B",
    "\r\n",
    "\xFF",
    "\xC3\x9F", // sharp s, "SS" in capitals
    "S",
    "\xC7\x86", // dz digraph, small
    "\xC7\x85", // dz digraph, title case
    "\xC7\x84", // dz digraph, capital
};

std::string randomText(std::mt19937& random, int maxPieces)
{
    std::uniform_int_distribution<int> count(0, maxPieces);
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    std::string text;
    for (int n = count(random); n > 0; --n) {
        text += kPieces[piece(random)];
    }
    return text;
}

std::vector<Snippet> randomList(std::mt19937& random)
{
    std::uniform_int_distribution<int> size(0, 24);
    std::bernoulli_distribution disabled(0.2);
    std::bernoulli_distribution repeat(0.25);
    std::bernoulli_distribution followsCase(0.5);
    std::vector<Snippet> list;
    for (int n = size(random); n > 0; --n) {
        std::string abbreviation = randomText(random, 4);
        if (!list.empty() && repeat(random)) {
            abbreviation =
                list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)].abbreviation;
        }
        list.push_back(Snippet{.abbreviation = abbreviation,
                               .label = "",
                               .content = std::to_string(n),
                               .enabled = !disabled(random),
                               .matchCase = followsCase(random)});
    }
    return list;
}

// Types random keys and checks that the index finds what the plain rule finds in the list, at
// the same place. Counts the matches so a caller can tell the comparison was not vacuous.
int compareTyping(std::mt19937& random, const std::vector<Snippet>& list, const AbbreviationIndex& index,
                  int keys, const std::string& context)
{
    int matches = 0;
    MatchEngine engine;
    for (int key = 0; key < keys; ++key) {
        const double roll = std::uniform_real_distribution<double>(0, 1)(random);
        if (roll < 0.1) {
            engine.backspace();
        } else if (roll < 0.4 && !list.empty()) {
            // Typing a listed abbreviation makes a match likely without making it certain, in
            // one of its raised spellings too.
            const std::string& abbreviation =
                list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)].abbreviation;
            const auto spelling =
                static_cast<text::CaseMapping::Form>(std::uniform_int_distribution<int>(0, 2)(random));
            engine.append(text::CaseMapping::ofProgram().applied(spelling, abbreviation));
        } else {
            engine.append(randomText(random, 2));
        }
        const auto plain = engine.matchInList(list);
        const auto indexed = engine.match(index);
        EXPECT_EQ(plain.has_value(), indexed.has_value()) << context << " buffer " << engine.buffer();
        if (plain && indexed) {
            ++matches;
            EXPECT_EQ(plain->snippet.id, indexed->id) << context << " buffer " << engine.buffer();
            EXPECT_EQ(
                indexed->position,
                static_cast<std::size_t>(&*std::find(list.begin(), list.end(), plain->snippet) - list.data()))
                << context << " buffer " << engine.buffer();
            EXPECT_EQ(plain->form, indexed->form) << context << " buffer " << engine.buffer();
            EXPECT_EQ(plain->characters, indexed->characters) << context << " buffer " << engine.buffer();
        }
    }
    return matches;
}

std::int64_t longestEnabled(const std::vector<Snippet>& list)
{
    std::int64_t longest = 0;
    std::vector<text::CaseMapping::Variant> spellings;
    for (const Snippet& snippet : list) {
        if (snippet.enabled) {
            longest = std::max(longest, text::graphemeCount(snippet.abbreviation));
            if (snippet.matchCase) {
                text::CaseMapping::ofProgram().variants(snippet.abbreviation, spellings);
                for (const auto& spelling : spellings) {
                    longest = std::max(longest, text::graphemeCount(spelling.text));
                }
            }
        }
    }
    return longest;
}

TEST(AbbreviationIndex, AgreesWithThePlainRule)
{
    std::mt19937 random(20240305);
    int matches = 0;
    int checks = 0;
    for (int round = 0; round < 1500 && !testing::Test::HasFailure(); ++round) {
        const auto list = randomList(random);
        const AbbreviationIndex index(list);
        matches += compareTyping(random, list, index, 16, "round " + std::to_string(round));
        checks += 16;
        EXPECT_EQ(index.longestAbbreviation(), longestEnabled(list));
    }
    // The pieces must make matches common, or the comparison proves little.
    EXPECT_GT(matches, checks / 10);
}

// Appends, edits of the abbreviation or the enabled flag, deletions anywhere and use counts, one
// at a time: after each the index answers as the plain rule over the edited list and as an index
// built afresh from it.
TEST(AbbreviationIndex, StaysRightThroughRandomEdits)
{
    std::mt19937 random(20261222);
    int matches = 0;
    int edits = 0;
    for (int round = 0; round < 120 && !testing::Test::HasFailure(); ++round) {
        auto list = randomList(random);
        AbbreviationIndex index(list);
        for (int step = 0; step < 40 && !testing::Test::HasFailure(); ++step) {
            const int kind = std::uniform_int_distribution<int>(0, 5)(random);
            const auto any = [&] {
                return std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random);
            };
            if (kind == 0 || list.empty()) {
                Snippet added{.abbreviation = randomText(random, 4), .label = "", .content = "added"};
                if (!list.empty() && std::bernoulli_distribution(0.3)(random)) {
                    added.abbreviation = list[any()].abbreviation;
                }
                list.push_back(added);
                index.add(added);
            } else if (kind == 1) {
                Snippet& edited = list[any()];
                edited.abbreviation = std::bernoulli_distribution(0.3)(random) ? list[any()].abbreviation
                                                                               : randomText(random, 4);
                index.update(edited);
            } else if (kind == 2) {
                Snippet& edited = list[any()];
                edited.enabled = !edited.enabled;
                index.update(edited);
            } else if (kind == 3) {
                const std::size_t gone = any();
                index.remove(list[gone].id);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(gone));
            } else if (kind == 4) {
                Snippet& edited = list[any()];
                edited.matchCase = !edited.matchCase;
                index.update(edited);
            } else {
                // A use count is no business of the index's: it is not told.
                ++list[any()].useCount;
            }
            ++edits;
            const std::string context = "round " + std::to_string(round) + " step " + std::to_string(step);
            ASSERT_EQ(index.size(), list.size()) << context;
            ASSERT_EQ(index.longestAbbreviation(), longestEnabled(list)) << context;
            matches += compareTyping(random, list, index, 6, context);
            std::mt19937 same(static_cast<std::mt19937::result_type>(edits));
            std::mt19937 again = same;
            const AbbreviationIndex fresh(list);
            // The same keys through the edited index and the fresh one find the same snippets.
            EXPECT_EQ(compareTyping(same, list, index, 6, context),
                      compareTyping(again, list, fresh, 6, context));
        }
    }
    EXPECT_GT(matches, edits / 2);
}

TEST(AbbreviationIndex, RebuildReplacesTheOldList)
{
    const std::vector<Snippet> first = {Snippet{.abbreviation = ".a", .label = "", .content = "one"}};
    const std::vector<Snippet> second = {
        Snippet{.abbreviation = ".c", .label = "", .content = "three", .enabled = false},
        Snippet{.abbreviation = ".b", .label = "", .content = "two", .useCount = 7}};
    AbbreviationIndex index(first);
    MatchEngine engine;
    engine.append(".a");
    EXPECT_EQ(engine.match(index)->id, first[0].id);

    index.rebuild(second);
    EXPECT_FALSE(engine.match(index).has_value());
    engine.append(".b");
    const auto found = engine.match(index);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, second[1].id);
    EXPECT_EQ(found->position, 1U);

    index.rebuild({});
    EXPECT_FALSE(engine.match(index).has_value());
    EXPECT_EQ(index.longestAbbreviation(), 0);
    EXPECT_FALSE(engine.match(AbbreviationIndex()).has_value());
}

} // namespace
} // namespace wf
