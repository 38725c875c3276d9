#pragma once

#include "model/LoadedSnippets.h"
#include "platform/MainQueue.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace wf {

// Reads and decodes the snippets file on a thread of its own, so a long list does not hold up
// the start; what it read reaches the main thread through its queue.
class SnippetLoader {
public:
    // The thread's name, as the system lists it while the read is under way.
    static constexpr const char* kThreadName = "snippet-loader";

    SnippetLoader(MainQueue& mainQueue, std::filesystem::path file,
                  std::function<void(LoadedSnippets)> loaded);
    // Waits for the read to end; the queue then holds its outcome.
    ~SnippetLoader();
    SnippetLoader(const SnippetLoader&) = delete;
    SnippetLoader& operator=(const SnippetLoader&) = delete;

private:
    std::thread m_thread;
};

} // namespace wf
