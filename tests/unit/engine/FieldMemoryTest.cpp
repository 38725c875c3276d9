#include "engine/FieldMemory.h"

#include "model/AtomicFile.h"
#include "model/SettingsStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace wf {

void PrintTo(const FieldValues& values, std::ostream* out)
{
    *out << "{texts:";
    for (const auto& [label, text] : values.texts) {
        *out << " " << label << "=" << text.substr(0, 40);
    }
    *out << "; options:";
    for (const auto& [label, ticked] : values.options) {
        *out << " " << label << "=" << ticked;
    }
    *out << "}";
}

namespace {

namespace fs = std::filesystem;

const Uuid kLetter = *Uuid::parse("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
const Uuid kInvoice = *Uuid::parse("11111111-2222-4333-8444-555555555555");

const FieldValues kLetterValues{{{"Name", "Sam"}, {"Notes", "first line\nsecond line"}},
                                {{"Add the P.S.", true}}};

class FieldMemoryTest : public testing::Test {
protected:
    fs::path stateFolder() const { return m_folder.path() / "state"; }
    fs::path file() const { return stateFolder() / "Wrenfold" / "fields.json"; }

    void setRemembering(bool on)
    {
        Settings settings = m_settings.settings();
        settings.setFlag(Settings::kRememberFieldValues, on);
        ASSERT_EQ(m_settings.save(settings), std::nullopt);
    }

    // A memory as the program makes it at start, once it has read the file.
    std::unique_ptr<FieldMemory> started()
    {
        auto memory = std::make_unique<FieldMemory>(m_settings, stateFolder());
        memory->wait();
        return memory;
    }

    TempFolder m_folder;
    SimMainQueue m_queue;
    SimClock m_clock{m_queue, std::chrono::system_clock::time_point{}};
    SettingsStore m_settings{m_clock, m_folder.path() / "config"};
};

TEST_F(FieldMemoryTest, WhatWasFilledInComesBackAfterARestartForThatSnippetOnly)
{
    EXPECT_TRUE(m_settings.settings().rememberFieldValues());
    {
        const auto memory = started();
        EXPECT_EQ(memory->filePath(), file());
        EXPECT_EQ(memory->remembered(kLetter), FieldValues{});
        memory->remember(kLetter, kLetterValues);
        memory->remember(kInvoice, FieldValues{{{"Amount", "12"}}, {}});
        // Replaced, not merged: the field left out takes its default again.
        memory->remember(kInvoice, FieldValues{{{"Client", "Acme"}}, {}});
        EXPECT_EQ(memory->remembered(kLetter), kLetterValues);
        memory->wait();
    }
    const auto memory = started();
    EXPECT_EQ(memory->remembered(kLetter), kLetterValues);
    EXPECT_EQ(memory->remembered(kInvoice), (FieldValues{{{"Client", "Acme"}}, {}}));
    EXPECT_EQ(memory->remembered(Uuid::random()), FieldValues{});

    // Names and notes are the user's own: nobody else may read them, and no temporary is left.
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(FieldMemoryTest, TheOldestSnippetsMakeWayAndTheFileStaysReadableAtAnySize)
{
    std::vector<Uuid> snippets;
    {
        const auto memory = started();
        for (std::size_t i = 0; i <= FieldMemory::kMaxSnippets; ++i) {
            snippets.push_back(Uuid::random());
            memory->remember(snippets.back(), FieldValues{{{"Name", "n" + std::to_string(i)}}, {}});
        }
        EXPECT_EQ(memory->remembered(snippets[0]), FieldValues{});
        EXPECT_EQ(memory->remembered(snippets[1]), (FieldValues{{{"Name", "n1"}}, {}}));

        FieldValues many;
        for (std::size_t i = 0; i <= FieldMemory::kMaxFieldsPerSnippet; ++i) {
            many.texts.emplace("field " + std::to_string(100 + i), "v");
        }
        many.texts.emplace("Too long", std::string(FieldMemory::kMaxValueBytes + 1, 'x'));
        memory->remember(kLetter, many);
        const FieldValues kept = memory->remembered(kLetter);
        EXPECT_EQ(kept.texts.size(), FieldMemory::kMaxFieldsPerSnippet);
        EXPECT_EQ(kept.texts.count("Too long"), 0U);

        // Snippets of the most fields of the longest values: far more than the file may hold.
        FieldValues largest;
        for (std::size_t i = 0; i < FieldMemory::kMaxFieldsPerSnippet; ++i) {
            largest.texts.emplace("field " + std::to_string(i),
                                  std::string(FieldMemory::kMaxValueBytes, 'y'));
        }
        for (int i = 0; i < 40; ++i) {
            memory->remember(snippets[static_cast<std::size_t>(i)], largest);
        }
        EXPECT_EQ(memory->remembered(snippets[39]), largest);
        memory->wait();
    }
    EXPECT_LE(fs::file_size(file()), FieldMemory::kMaxFileBytes);
    EXPECT_EQ(started()->remembered(snippets[39]).texts.size(), FieldMemory::kMaxFieldsPerSnippet);
}

TEST_F(FieldMemoryTest, TurningTheSettingOffForgetsEverythingAndRemovesTheFile)
{
    const auto memory = started();
    memory->remember(kLetter, kLetterValues);
    memory->wait();
    ASSERT_TRUE(AtomicFile::exists(file()));

    setRemembering(false);
    memory->wait();
    EXPECT_FALSE(AtomicFile::exists(file()));
    EXPECT_EQ(memory->remembered(kLetter), FieldValues{});
    memory->remember(kLetter, kLetterValues);
    memory->wait();
    EXPECT_EQ(memory->remembered(kLetter), FieldValues{});
    EXPECT_FALSE(AtomicFile::exists(file()));

    // Back on, it starts afresh: nothing from before comes back.
    setRemembering(true);
    EXPECT_EQ(memory->remembered(kLetter), FieldValues{});
    memory->remember(kInvoice, FieldValues{{}, {{"Paid", false}}});
    EXPECT_EQ(memory->remembered(kInvoice), (FieldValues{{}, {{"Paid", false}}}));
}

TEST_F(FieldMemoryTest, AFileLeftWhileTheSettingWasOffIsRemovedAtStart)
{
    setRemembering(false);
    TempFolder::write(file(), "{\"snippets\": [\n{\"id\":\"" + kLetter.toString() +
                                  "\",\"texts\":{\"Name\":\"Sam\"}}\n]}\n");
    const auto memory = started();
    EXPECT_FALSE(AtomicFile::exists(file()));
    EXPECT_EQ(memory->remembered(kLetter), FieldValues{});
}

struct HostileFileCase {
    const char* name;
    std::string contents;
    FieldValues expected;
};

void PrintTo(const HostileFileCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string withRecords(const std::string& records)
{
    return "{\"snippets\": [" + records + "]}";
}

std::string letterRecord(const std::string& members)
{
    return "{\"id\": \"" + kLetter.toString() + "\", " + members + "}";
}

class FieldMemoryHostileFile : public FieldMemoryTest, public testing::WithParamInterface<HostileFileCase> {};

TEST_P(FieldMemoryHostileFile, GivesEmptyDefaultsAndIsLeftUntilTheNextWriteReplacesIt)
{
    TempFolder::write(file(), GetParam().contents);
    const auto memory = started();
    EXPECT_EQ(memory->remembered(kLetter), GetParam().expected);
    EXPECT_EQ(TempFolder::read(file()), GetParam().contents);

    memory->remember(kInvoice, FieldValues{{{"Client", "Acme"}}, {}});
    memory->wait();
    EXPECT_EQ(started()->remembered(kInvoice), (FieldValues{{{"Client", "Acme"}}, {}}));
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FieldMemoryHostileFile,
    testing::Values(
        HostileFileCase{"NotJson", "{\"snippets\": [", {}},
        HostileFileCase{"NumberBeyondDouble",
                        withRecords(letterRecord(R"("texts": {"Name": "Sam"}, "options": {"P.S.": 1e999})")),
                        {}},
        // Refused whole, as a file of ours never is.
        HostileFileCase{"DeepNesting",
                        withRecords(letterRecord(R"("texts": {"Name": "Sam"}, "later": )" +
                                                 std::string(100000, '[') + std::string(100000, ']'))),
                        {}},
        HostileFileCase{"ListAtTheTop", "[" + letterRecord(R"("texts": {"Name": "Sam"})") + "]", {}},
        HostileFileCase{
            "SnippetsNotAList", "{\"snippets\": " + letterRecord(R"("texts": {"Name": "Sam"})") + "}", {}},
        HostileFileCase{
            "ValuesOfTheWrongKind",
            withRecords(letterRecord(R"("texts": {"Name": 5, "Notes": null}, "options": {"P.S.": "yes"})")),
            {}},
        HostileFileCase{
            "MembersOfTheWrongKind", withRecords(letterRecord(R"("texts": ["Sam"], "options": true)")), {}},
        HostileFileCase{"IdThatIsNoId", withRecords(R"({"id": 7, "texts": {"Name": "Sam"}})"), {}},
        // One record of the wrong shape costs only itself.
        HostileFileCase{"OneBadRecordAmongGoodOnes",
                        withRecords("12, " + letterRecord(R"("texts": {"Name": "Sam", "Age": 40})")),
                        FieldValues{{{"Name", "Sam"}}, {}}},
        HostileFileCase{"OverTheSizeLimit",
                        withRecords(letterRecord(R"("texts": {"Name": "Sam"})")) +
                            std::string(FieldMemory::kMaxFileBytes, ' '),
                        {}}),
    [](const testing::TestParamInfo<HostileFileCase>& info) { return info.param.name; });

} // namespace
} // namespace wf
