/*
 * Keeps the set of open snippet libraries equal to the list in the settings and answers lookups
 * across them in that order. A settings change runs followSettings(), which swaps the set under
 * the owner's lock and then subscribes to the stores. A store's change updates that library's
 * index under the same lock, and what a long list leaves over is indexed in timed steps on the
 * main queue. match(), anyMatch() and longestAbbreviation() take no lock themselves, so a caller
 * on the tap's thread must hold it.
 */
#include "app/SnippetLibraries.h"

#include <algorithm>
#include <utility>

namespace wf {

SnippetLibraries::SnippetLibraries(const PlatformServices& platform, SettingsStore& settings, IndexLock lock,
                                   std::function<void()> indexesChanged)
    : m_platform(platform), m_settings(settings), m_lock(std::move(lock)),
      m_indexesChanged(std::move(indexesChanged))
{
    followSettings();
    m_settingsSubscription = m_settings.changed().subscribe([this] { followSettings(); });
}

SnippetLibraries::~SnippetLibraries()
{
    // The waiting step holds a bare pointer to this object, so it must not run once the object is
    // gone.
    if (m_indexStep) {
        m_indexStep->cancel();
    }
}

void SnippetLibraries::followSettings()
{
    const auto wanted = m_settings.settings().libraries();
    const std::size_t backupCount = m_settings.settings().backupCount();
    // The order counts too: swapping two libraries is a change, though it reopens neither, as open
    // ones are moved to their new places below.
    const bool same =
        wanted.size() == m_libraries.size() &&
        std::equal(wanted.begin(), wanted.end(), m_libraries.begin(),
                   [](const LibraryChoice& choice, const std::unique_ptr<SnippetLibrary>& library) {
                       return choice == library->choice();
                   });
    if (same) {
        for (const auto& library : m_libraries) {
            library->setBackupCount(backupCount);
        }
        return;
    }
    const auto openAlready = [this](const LibraryChoice& choice) {
        return std::find_if(m_libraries.begin(), m_libraries.end(), [&choice](const auto& library) {
            // A slot is null once its library has been moved into the new list, hence the null
            // check.
            return library && library->choice() == choice;
        });
    };
    // Opened before the lock is taken: each reads its state file here and its list on a thread of
    // its own, none of it the tap's business.
    std::vector<std::unique_ptr<SnippetLibrary>> opened(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (openAlready(wanted[i]) == m_libraries.end()) {
            opened[i] = std::make_unique<SnippetLibrary>(m_platform, wanted[i], backupCount);
        }
    }
    std::vector<std::unique_ptr<SnippetLibrary>> closing;
    {
        auto lock = m_lock();
        // These callbacks hold references to libraries that may be about to close, so they go
        // first; the libraries that stay are subscribed anew below.
        m_storeSubscriptions.clear();
        std::vector<std::unique_ptr<SnippetLibrary>> kept;
        // With A, B and C open and C, D, A wanted, C and A are moved over, D comes from the newly
        // opened ones, and B is left behind to be closed.
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            kept.push_back(opened[i] ? std::move(opened[i]) : std::move(*openAlready(wanted[i])));
        }
        for (auto& library : m_libraries) {
            if (library) {
                closing.push_back(std::move(library));
            }
        }
        m_libraries = std::move(kept);
        m_indexesChanged();
    }
    for (const auto& library : m_libraries) {
        library->setBackupCount(backupCount);
        subscribe(*library);
    }
    // Told before the closed ones go, so nobody holds on to them; closed outside the lock, as a
    // library writes what it still holds as it goes.
    m_changed.notify();
    closing.clear();
}

void SnippetLibraries::subscribe(SnippetLibrary& library)
{
    m_storeSubscriptions.push_back(
        library.store().changes().subscribe([this, &library](const StoreChange& change) {
            if (change.useCountOnly()) {
                return;
            }
            auto lock = m_lock();
            library.follow(change);
            // A short list is whole at once; a long one takes its first step here.
            library.indexSome(kSnippetsPerIndexStep);
            m_indexesChanged();
            if (!library.indexWhole()) {
                scheduleIndexStep();
            }
        }));
}

void SnippetLibraries::scheduleIndexStep()
{
    // The handle doubles as the mark that a step is waiting, so several long lists share one
    // timer.
    if (m_indexStep) {
        return;
    }
    m_indexStep = m_platform.mainQueue.runAfter(kIndexStepDelaySeconds, [this] { indexStep(); });
}

void SnippetLibraries::indexStep()
{
    // Cleared first, or scheduleIndexStep() at the end would take this step for a waiting one and
    // indexing would stop.
    m_indexStep.reset();
    bool whole = true;
    {
        auto lock = m_lock();
        std::size_t budget = kSnippetsPerIndexStep;
        for (const auto& library : m_libraries) {
            if (budget > 0 && !library->indexWhole()) {
                const std::size_t before = library->index().size();
                library->indexSome(budget);
                // The step's budget is shared: if the first library needs 1000 of the 4096, the
                // next may index 3096. Growth is measured because indexSome() stops at the end of
                // the list.
                budget -= std::min(budget, library->index().size() - before);
            }
            whole = whole && library->indexWhole();
        }
        m_indexesChanged();
    }
    if (!whole) {
        scheduleIndexStep();
    }
}

SnippetLibrary* SnippetLibraries::holding(const Uuid& id) const
{
    for (const auto& library : m_libraries) {
        if (library->store().find(id) != nullptr) {
            return library.get();
        }
    }
    return nullptr;
}

std::optional<SnippetLibraries::Match> SnippetLibraries::match(const MatchEngine& engine,
                                                               std::int64_t longerThan) const
{
    std::optional<Match> winner;
    for (const auto& library : m_libraries) {
        const auto hit = engine.match(library->index());
        // A winner raises the bar, and the comparison is strict: with longerThan 3 and hits of 4,
        // 6 and 6 characters, the second library wins.
        if (hit && hit->characters > longerThan) {
            winner = Match{.snippet = &library->store().snippets()[hit->position], .hit = *hit};
            longerThan = hit->characters;
        }
    }
    return winner;
}

bool SnippetLibraries::anyMatch(const MatchEngine& engine) const
{
    return std::any_of(m_libraries.begin(), m_libraries.end(),
                       [&engine](const auto& library) { return engine.match(library->index()).has_value(); });
}

std::int64_t SnippetLibraries::longestAbbreviation() const
{
    std::int64_t longest = 0;
    for (const auto& library : m_libraries) {
        longest = std::max(longest, library->index().longestAbbreviation());
    }
    return longest;
}

bool SnippetLibraries::recordUse(const Uuid& id)
{
    if (SnippetLibrary* library = holding(id)) {
        library->store().recordUse(id);
        return true;
    }
    return false;
}

void SnippetLibraries::saveNow()
{
    for (const auto& library : m_libraries) {
        library->store().saveNow();
    }
}

} // namespace wf
