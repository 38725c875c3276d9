#include "engine/AbbreviationIndex.h"

#include "engine/MatchEngine.h"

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
                               .enabled = !disabled(random)});
    }
    return list;
}

TEST(AbbreviationIndex, AgreesWithThePlainRule)
{
    std::mt19937 random(20240305);
    int matches = 0;
    int checks = 0;
    for (int round = 0; round < 1500; ++round) {
        const auto list = randomList(random);
        const AbbreviationIndex index(list);
        MatchEngine engine;
        for (int key = 0; key < 16; ++key) {
            const double roll = std::uniform_real_distribution<double>(0, 1)(random);
            if (roll < 0.1) {
                engine.backspace();
            } else if (roll < 0.4 && !list.empty()) {
                // Typing a listed abbreviation makes a match likely without making it certain.
                engine.append(list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)]
                                  .abbreviation);
            } else {
                engine.append(randomText(random, 2));
            }
            const auto plain = engine.match(list);
            const auto indexed = engine.match(index);
            ++checks;
            ASSERT_EQ(plain.has_value(), indexed.has_value())
                << "round " << round << " buffer " << engine.buffer();
            if (plain) {
                ++matches;
                ASSERT_EQ(plain->id, indexed->id) << "round " << round << " buffer " << engine.buffer();
            }
        }
    }
    // The pieces must make matches common, or the comparison proves little.
    EXPECT_GT(matches, checks / 10);
}

TEST(AbbreviationIndex, RebuildReplacesTheOldList)
{
    const std::vector<Snippet> first = {Snippet{.abbreviation = ".a", .label = "", .content = "one"}};
    const std::vector<Snippet> second = {
        Snippet{.abbreviation = ".b", .label = "", .content = "two", .useCount = 7}};
    AbbreviationIndex index(first);
    MatchEngine engine;
    engine.append(".a");
    EXPECT_EQ(engine.match(index)->content, "one");

    index.rebuild(second);
    EXPECT_FALSE(engine.match(index).has_value());
    engine.append(".b");
    const auto found = engine.match(index);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, second[0]);

    index.rebuild({});
    EXPECT_FALSE(engine.match(index).has_value());
    EXPECT_FALSE(engine.match(AbbreviationIndex()).has_value());
}

} // namespace
} // namespace wf
