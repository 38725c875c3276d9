#pragma once

#include "model/SnippetCodec.h"
#include "model/SnippetStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace wf {

// Stores over a data folder of their own, on the simulated queue, clock and log.
class StoreFolderTest : public testing::Test {
protected:
    explicit StoreFolderTest(std::chrono::system_clock::time_point start = {}) : m_clock{m_queue, start} {}

    std::filesystem::path folder() const { return m_folder.path() / "Wrenfold"; }
    std::filesystem::path file() const { return folder() / "snippets.json"; }

    std::shared_ptr<SnippetStore> create()
    {
        return SnippetStore::create(m_queue, m_clock, m_log, m_folder.path());
    }

    // A store opened over a file that holds these snippets.
    std::shared_ptr<SnippetStore> seeded(const std::vector<Snippet>& snippets)
    {
        TempFolder::write(file(), SnippetCodec::encodeList(snippets));
        return create();
    }

    // Moves virtual time on, then waits for the writes it started.
    void settle(SnippetStore& store, double seconds)
    {
        m_queue.advance(seconds);
        store.waitForWrites();
    }

    // What the file holds; a file that does not decode fails the test.
    std::vector<Snippet> fileSnippets() const
    {
        auto decoded = SnippetCodec::decodeList(TempFolder::read(file()));
        auto* snippets = std::get_if<std::vector<Snippet>>(&decoded);
        EXPECT_NE(snippets, nullptr);
        return snippets == nullptr ? std::vector<Snippet>{} : *snippets;
    }

    // The names in the store's folder, sorted.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_folder;
    SimMainQueue m_queue;
    SimSystemLog m_log;
    SimClock m_clock;
};

} // namespace wf
