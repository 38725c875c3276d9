#pragma once

#include "platform/MainQueue.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace wf {

// Tells when a file may have changed: written in place, truncated, replaced by a rename,
// removed or created again. Watches the file and the folder it is in.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // The block runs on the main thread after each change, until the returned item is cancelled.
    virtual std::shared_ptr<WorkItem> watch(const std::filesystem::path& file,
                                            std::function<void()> changed) = 0;
};

} // namespace wf
