#pragma once

#include "app/SnippetLibrary.h"
#include "engine/MatchEngine.h"
#include "model/SettingsStore.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"
#include "platform/PlatformServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wf {

// The libraries the settings list, in their order, opened and closed as the settings change.
// Closing one leaves its file where it is, with any change still waiting written. Their indexes
// are read on the tap's thread as well: every change to them, and to which libraries there are,
// is made under the lock the owner gives.
class SnippetLibraries {
public:
    using IndexLock = std::function<std::unique_lock<std::mutex>()>;
    // A list that came in whole is indexed this many snippets at a time, a step apart.
    static constexpr std::size_t kSnippetsPerIndexStep = 4096;
    static constexpr double kIndexStepDelaySeconds = 0.001;

    // `indexesChanged` is called under the lock after any index changed.
    SnippetLibraries(const PlatformServices& platform, SettingsStore& settings, IndexLock lock,
                     std::function<void()> indexesChanged);
    ~SnippetLibraries();
    SnippetLibraries(const SnippetLibraries&) = delete;
    SnippetLibraries& operator=(const SnippetLibraries&) = delete;

    const std::vector<std::unique_ptr<SnippetLibrary>>& all() const { return m_libraries; }
    // The first library that holds a snippet with the id, or null.
    SnippetLibrary* holding(const Uuid& id) const;

    // A library's snippet that the typed text ends with, and how it was typed.
    struct Match {
        const Snippet* snippet = nullptr;
        AbbreviationIndex::Hit hit;
    };
    // The winner among the libraries for what the engine's buffer ends with: the longest
    // abbreviation longer than `longerThan` typed characters, the earlier library on a tie.
    std::optional<Match> match(const MatchEngine& engine, std::int64_t longerThan) const;
    // Whether any library's abbreviation ends the buffer; on the tap's thread, under the lock.
    bool anyMatch(const MatchEngine& engine) const;
    std::int64_t longestAbbreviation() const;

    // Counts one use in the library that holds the snippet; false when none does.
    bool recordUse(const Uuid& id);
    // Writes what every editable library still has waiting.
    void saveNow();

    // Raised when libraries were opened or closed.
    ChangeSignal& changed() { return m_changed; }

private:
    void followSettings();
    void subscribe(SnippetLibrary& library);
    void scheduleIndexStep();
    void indexStep();

    const PlatformServices& m_platform;
    SettingsStore& m_settings;
    IndexLock m_lock;
    std::function<void()> m_indexesChanged;
    std::vector<std::unique_ptr<SnippetLibrary>> m_libraries;
    std::vector<ChangeSignal::Subscription> m_storeSubscriptions;
    ChangeSignal::Subscription m_settingsSubscription;
    ChangeSignal m_changed;
    std::shared_ptr<WorkItem> m_indexStep;
};

} // namespace wf
