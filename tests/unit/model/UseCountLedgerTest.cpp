/*
 * Checks a ledger that keeps use counts on disk per snippets file until they are settled. Each
 * open() builds a new ledger over the same paths, so comparing it with an earlier one shows what
 * survives a restart. The calls that change a ledger return an error if writing fails and no value
 * on success.
 */
#include "model/UseCountLedger.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace wf {
namespace {

namespace fs = std::filesystem;

// Parsing gives an optional; the dereference relies on these literals being well formed.
const Uuid kFirst = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid kSecond = *Uuid::parse("22222222-2222-4222-8222-222222222222");

class UseCountLedgerTest : public ::testing::Test {
protected:
    fs::path snippetsFile() const { return folder.path() / "data" / "snippets.json"; }
    // A new object each time, which reads whatever the file holds at that moment.
    UseCountLedger open() const { return UseCountLedger(folder.path() / "state", snippetsFile()); }

    TempFolder folder;
};

TEST_F(UseCountLedgerTest, HeldUsesOutliveARestartAndGoOnceSettled)
{
    {
        UseCountLedger ledger = open();
        EXPECT_TRUE(ledger.empty());
        EXPECT_FALSE(ledger.add(kFirst).has_value());
        EXPECT_FALSE(ledger.add(kFirst).has_value());
        EXPECT_FALSE(ledger.add(kSecond, 5).has_value());
        EXPECT_EQ(ledger.path().parent_path(), folder.path() / "state" / "Wrenfold");
    }
    UseCountLedger again = open();
    EXPECT_EQ(again.count(kFirst), 2);
    EXPECT_EQ(again.count(kSecond), 5);

    // Settled in part (a use came after the write began), then the rest.
    EXPECT_FALSE(again.settle({{kFirst, 2}, {kSecond, 3}}).has_value());
    // Settling subtracts: 2 - 2 leaves nothing for the first id, whose entry goes, and 5 - 3
    // leaves 2 for the second.
    EXPECT_EQ(open().counts(), (UseCountLedger::Counts{{kSecond, 2}}));
    EXPECT_FALSE(again.settle({{kSecond, 2}}).has_value());
    EXPECT_TRUE(again.empty());
    // A ledger with nothing left removes its file instead of writing an empty one.
    EXPECT_FALSE(fs::exists(again.path()));
    EXPECT_TRUE(open().empty());
}

TEST_F(UseCountLedgerTest, EachSnippetsFileHasItsOwn)
{
    UseCountLedger ours = open();
    // Shares the state folder with ours, so the snippets path alone has to keep the two files
    // apart.
    UseCountLedger library(folder.path() / "state", folder.path() / "team" / "snippets.json");
    ASSERT_FALSE(ours.add(kFirst).has_value());
    ASSERT_FALSE(library.add(kFirst, 4).has_value());
    EXPECT_NE(ours.path(), library.path());
    EXPECT_EQ(open().count(kFirst), 1);
    EXPECT_EQ(UseCountLedger(folder.path() / "state", library.snippetsFile()).count(kFirst), 4);
}

TEST_F(UseCountLedgerTest, WhatIsNotAValidLedgerOfThisFileHoldsNothingOrOnlyItsValidCounts)
{
    const std::string id = kFirst.toString();
    const std::string path = snippetsFile().string();
    struct Case {
        const char* name;
        std::string text;
        std::int64_t held;
    };
    // An entry with a bad id or count is dropped without the rest, whereas a wrong or absent file
    // name voids the whole ledger. The count 18446744073709551615 is 2^64 - 1, beyond a signed
    // 64-bit integer, and is held at the largest one.
    const Case cases[] = {
        {"valid", R"({"snippetsFile": ")" + path + R"(", "uses": {")" + id + R"(": 3}})", 3},
        {"another file's", R"({"snippetsFile": "/elsewhere/snippets.json", "uses": {")" + id + R"(": 3}})",
         0},
        {"no file named", R"({"uses": {")" + id + R"(": 3}})", 0},
        {"half written", R"({"snippetsFile": ")" + path + R"(", "uses": {")" + id + R"(": )", 0},
        {"a list", "[1, 2, 3]", 0},
        {"negative", R"({"snippetsFile": ")" + path + R"(", "uses": {")" + id + R"(": -3}})", 0},
        {"fraction", R"({"snippetsFile": ")" + path + R"(", "uses": {")" + id + R"(": 2.5}})", 0},
        {"text", R"({"snippetsFile": ")" + path + R"(", "uses": {")" + id + R"(": "3"}})", 0},
        {"beyond the largest",
         R"({"snippetsFile": ")" + path + R"(", "uses": {")" + id + R"(": 18446744073709551615}})",
         std::numeric_limits<std::int64_t>::max()},
        {"bad id beside a good one",
         R"({"snippetsFile": ")" + path + R"(", "uses": {"not-an-id": 4, ")" + id + R"(": 1}})", 1},
        {"too deep", R"({"snippetsFile": ")" + path + R"(", "uses": {")" + id + R"(": [[[[[[1]]]]]]}})", 0},
    };
    // The name is derived by the ledger, so the test asks for it before planting its own text
    // there.
    const fs::path file = open().path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder::write(file, c.text);
        UseCountLedger ledger = open();
        EXPECT_EQ(ledger.count(kFirst), c.held);
        // A rejected count leaves no entry at all, not one of zero.
        EXPECT_EQ(ledger.counts().size(), c.held > 0 ? 1U : 0U);
        // Whatever was there, the next use is written as a valid ledger.
        ASSERT_FALSE(ledger.add(kSecond).has_value());
        EXPECT_EQ(open().count(kSecond), 1);
        // Rewriting the file must carry over the count that was accepted.
        EXPECT_EQ(open().count(kFirst), c.held);
    }
}

TEST_F(UseCountLedgerTest, AFolderThatCannotBeWrittenIsToldAndTheUsesStayHeld)
{
    // A file where the state folder should be.
    TempFolder::write(folder.path() / "state", "not a folder");
    UseCountLedger ledger = open();
    const auto error = ledger.add(kFirst);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(ledger.path().parent_path().string()), std::string::npos) << *error;
    // The failed write does not undo the count in memory.
    EXPECT_EQ(ledger.count(kFirst), 1);
}

} // namespace
} // namespace wf
