/*
 * Keeps a list of watches and runs the matching blocks when told that a file changed. The list and
 * the caller share each watch: cancelling only sets a flag, and the next changed() call removes
 * the entry.
 */
#include "platform/sim/SimFileWatcher.h"

#include <algorithm>

namespace wf {

struct SimFileWatcher::Watch : WorkItem {
    std::filesystem::path file;
    std::function<void()> block;
    bool cancelled = false;
    void cancel() override { cancelled = true; }
};

std::shared_ptr<WorkItem> SimFileWatcher::watch(const std::filesystem::path& file,
                                                std::function<void()> changed)
{
    auto watch = std::make_shared<Watch>();
    watch->file = file;
    watch->block = std::move(changed);
    m_watches.push_back(watch);
    return watch;
}

bool SimFileWatcher::changed(const std::filesystem::path& file)
{
    std::erase_if(m_watches, [](const auto& watch) { return watch->cancelled; });
    // A block may call watch() and grow the list, so the loop runs over a copy.
    const auto watches = m_watches;
    bool any = false;
    for (const auto& watch : watches) {
        // The flag is read again because an earlier block may have cancelled this watch. Paths
        // compare as written: "a/../b" does not match "b".
        if (!watch->cancelled && watch->file == file) {
            any = true;
            watch->block();
        }
    }
    return any;
}

} // namespace wf
