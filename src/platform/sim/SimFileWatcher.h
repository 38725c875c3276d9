#pragma once

#include "platform/FileWatcher.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace wf {

// Watches nothing by itself: a test changes a file and then says so with changed().
class SimFileWatcher : public FileWatcher {
public:
    std::shared_ptr<WorkItem> watch(const std::filesystem::path& file,
                                    std::function<void()> changed) override;

    // Runs the blocks of every live watch on this file; true when there was one.
    bool changed(const std::filesystem::path& file);

private:
    struct Watch;
    std::vector<std::shared_ptr<Watch>> m_watches;
};

} // namespace wf
