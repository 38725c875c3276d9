#include "engine/SnippetSearch.h"

#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace wf {
namespace {

Snippet snippet(std::string abbreviation, std::string label, std::string content, std::int64_t useCount,
                bool enabled = true)
{
    return Snippet{.abbreviation = std::move(abbreviation),
                   .label = std::move(label),
                   .content = std::move(content),
                   .enabled = enabled,
                   .useCount = useCount};
}

class SnippetSearchTest : public testing::Test {
protected:
    SnippetSearchTest()
    {
        m_store->setSnippets({
            snippet(".sig", "Signature", "Best regards,\nAnna", 2),
            snippet(".addr", "Home address", "12 Main Street", 5),
            snippet(".ty", "Thanks", "Thank you for your message, best wishes", 9),
            snippet(".cafe", "Caf\xC3\xA9", "Meet at the CAF\xC3\x89 {cursor}", 0, false),
            snippet(".mtg", "", "Meeting notes:\nregards", 1),
            snippet(".sig2", "Short signature", "Anna", 2),
        });
    }

    std::vector<std::string> found(SnippetSearch& search, std::string_view query,
                                   std::size_t limit = 100) const
    {
        std::vector<std::string> abbreviations;
        for (const std::size_t position : search.search(query, limit)) {
            abbreviations.push_back(m_store->snippets().at(position).abbreviation);
        }
        return abbreviations;
    }

    SimMainQueue m_queue;
    SimClock m_clock{m_queue, std::chrono::system_clock::time_point{}};
    SimSystemLog m_log;
    std::shared_ptr<SnippetStore> m_store = SnippetStore::create(m_queue, m_clock, m_log, std::nullopt);
};

struct RankCase {
    const char* name;
    std::string query;
    std::vector<std::string> expected;
    std::size_t limit = 100;
};

void PrintTo(const RankCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetSearchRanking : public SnippetSearchTest, public testing::WithParamInterface<RankCase> {};

TEST_P(SnippetSearchRanking, ListsTheMatchesBestFirst)
{
    SnippetSearch search(*m_store);
    EXPECT_EQ(found(search, GetParam().query, GetParam().limit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SnippetSearchRanking,
    testing::Values(
        RankCase{
            "EmptyListsAllByUseCountThenListOrder", "", {".ty", ".addr", ".sig", ".sig2", ".mtg", ".cafe"}},
        RankCase{"LimitKeepsTheBest", "", {".ty", ".addr"}, 2},
        RankCase{"AbbreviationOrLabelBeforeContentWhateverTheUses", "me", {".addr", ".ty", ".mtg", ".cafe"}},
        RankCase{"ContentMatchesByUseCount", "regards", {".sig", ".mtg"}},
        RankCase{"CaseAside", "SIGNATURE", {".sig", ".sig2"}},
        RankCase{"EveryWordAnywhere", "main  st", {".addr"}},
        RankCase{"WordsSplitOverLabelAndContentCountAsContent", "home 12", {".addr"}},
        RankCase{"EqualUsesKeepListOrder", "anna", {".sig", ".sig2"}},
        RankCase{"CanonicallyEquivalentAndCaseFolded", "CAFE\xCC\x81", {".cafe"}},
        RankCase{"FullWidthLetters", "\xEF\xBD\x94\xEF\xBD\x88\xEF\xBD\x81\xEF\xBD\x8E\xEF\xBD\x8B", {".ty"}},
        RankCase{"PlaceholdersAsWritten", "{cursor}", {".cafe"}},
        RankCase{"NoMemberCrossing", "signatureshort", {}}, RankCase{"NothingMatches", "zzz", {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SnippetSearchTest, FoldingAheadInStepsEndsInStep)
{
    SnippetSearch search(*m_store);
    EXPECT_FALSE(search.warmUp(4));
    EXPECT_TRUE(search.warmUp(2));
    EXPECT_TRUE(search.warmUp(1));
    m_store->recordUse(m_store->snippets()[0].id);
    EXPECT_FALSE(search.warmUp(5));
    m_store->recordUse(m_store->snippets()[0].id);
    EXPECT_FALSE(search.warmUp(5));
    EXPECT_TRUE(search.warmUp(1));
    EXPECT_EQ(found(search, "anna"), (std::vector<std::string>{".sig", ".sig2"}));
}

TEST_F(SnippetSearchTest, FollowsTheStoreAndUseCounts)
{
    SnippetSearch search(*m_store);
    EXPECT_EQ(found(search, "anna"), (std::vector<std::string>{".sig", ".sig2"}));
    m_store->recordUse(m_store->snippets()[5].id);
    EXPECT_EQ(found(search, "anna"), (std::vector<std::string>{".sig2", ".sig"}));
    Snippet edited = m_store->snippets()[0];
    edited.content = "Cheers";
    m_store->replaceSnippet(edited);
    EXPECT_EQ(found(search, "anna"), (std::vector<std::string>{".sig2"}));
    m_store->remove(m_store->snippets()[5].id);
    EXPECT_EQ(found(search, "anna"), (std::vector<std::string>{}));
    EXPECT_EQ(found(search, "cheers"), (std::vector<std::string>{".sig"}));
}

// Narrowing from the last query, folding ahead in steps and reusing folded entries must give what
// a fresh search gives.
TEST_F(SnippetSearchTest, KeptStateAgreesWithAFreshSearchOverRandomEditsAndTyping)
{
    const std::vector<std::string> pieces = {"a",         "B",        "ab", " ", "\xC3\xA9",
                                             "E\xCC\x81", "\xC3\x89", "x",  "1"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    const auto text = [&](int length) {
        std::string t;
        for (int i = 0; i < length; ++i) {
            t += pieces[piece(random)];
        }
        return t;
    };
    std::vector<Snippet> list;
    for (int i = 0; i < 60; ++i) {
        list.push_back(snippet(text(2), text(3), text(6), static_cast<std::int64_t>(random() % 4)));
    }
    m_store->setSnippets(list);
    SnippetSearch kept(*m_store);
    for (int round = 0; round < 300; ++round) {
        // Part of the list folded ahead, then changed under the fold in progress.
        kept.warmUp(random() % 25);
        switch (random() % 5) {
        case 0: {
            Snippet edited = m_store->snippets()[random() % m_store->snippets().size()];
            edited.label = text(3);
            m_store->replaceSnippet(edited);
            break;
        }
        case 1:
            m_store->recordUse(m_store->snippets()[random() % m_store->snippets().size()].id);
            break;
        case 2: {
            auto reordered = m_store->snippets().toVector();
            std::shuffle(reordered.begin(), reordered.end(), random);
            reordered.pop_back();
            reordered.push_back(snippet(text(2), text(2), text(4), 1));
            m_store->setSnippets(reordered);
            break;
        }
        default:
            break;
        }
        std::string query;
        for (int typed = random() % 4; typed >= 0; --typed) {
            query += pieces[piece(random)];
            SnippetSearch fresh(*m_store);
            ASSERT_EQ(kept.search(query, 20), fresh.search(query, 20))
                << "round " << round << " query " << query;
        }
    }
}

} // namespace
} // namespace wf
