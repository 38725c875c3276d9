#pragma once

#include "app/AppController.h"
#include "platform/sim/SimPlatform.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace wf::testing {

// Noon UTC on 5 March 2024: the same date in any time zone the tests may run in.
inline std::chrono::system_clock::time_point startMoment()
{
    using namespace std::chrono;
    return sys_days{year{2024} / March / 5} + hours{12};
}

// A fresh folder standing in for the user's data folder, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("wf-app-test-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The program on the simulated desktop, with input access granted unless a test says otherwise.
class AppFixture : public ::testing::Test {
protected:
    AppFixture() { platform.accessPermission.setGranted(true); }

    void start() { controller = AppController::create(platform.services()); }

    // Starts the program with exactly these snippets.
    void startWith(std::vector<Snippet> snippets)
    {
        start();
        controller->store().setSnippets(std::move(snippets));
    }

    std::int64_t useCount(const std::string& abbreviation) const
    {
        for (const auto& snippet : controller->store().snippets()) {
            if (snippet.abbreviation == abbreviation) {
                return snippet.useCount;
            }
        }
        ADD_FAILURE() << "no snippet " << abbreviation;
        return -1;
    }

    TemporaryFolder folder;
    SimPlatform platform{folder.path(), startMoment()};
    std::shared_ptr<AppController> controller;
};

} // namespace wf::testing
