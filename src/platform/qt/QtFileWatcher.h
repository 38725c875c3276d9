#pragma once

#include "platform/FileWatcher.h"

namespace wf {

// QFileSystemWatcher on the file and its folder: the folder sees a file replaced by a rename
// or created again, and the file's own watch is set anew each time.
class QtFileWatcher : public FileWatcher {
public:
    std::shared_ptr<WorkItem> watch(const std::filesystem::path& file,
                                    std::function<void()> changed) override;
};

} // namespace wf
