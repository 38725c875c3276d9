#pragma once

#include "app/AppController.h"
#include "platform/sim/SimPlatform.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace wf::testing {

// Noon UTC on 5 March 2024: the same date in any time zone the tests may run in.
inline std::chrono::system_clock::time_point startMoment()
{
    using namespace std::chrono;
    return sys_days{year{2024} / March / 5} + hours{12};
}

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

    Uuid idOf(const std::string& abbreviation) const
    {
        for (const auto& snippet : controller->store().snippets()) {
            if (snippet.abbreviation == abbreviation) {
                return snippet.id;
            }
        }
        ADD_FAILURE() << "no snippet " << abbreviation;
        return {};
    }

    // Stands in for the user's data folder.
    TempFolder folder;
    SimPlatform platform{folder.path(), startMoment()};
    std::shared_ptr<AppController> controller;
};

} // namespace wf::testing
