/*
 * Reads the snippets file on a thread started by the constructor, then posts the result to the
 * main queue, where the callback takes it. The destructor joins that thread, so it can block until
 * the read ends.
 */
#include "model/SnippetLoader.h"

#include "model/SnippetStore.h"

#include <memory>
#include <pthread.h>
#include <utility>

namespace wf {

SnippetLoader::SnippetLoader(MainQueue& mainQueue, std::filesystem::path file,
                             std::function<void(LoadedSnippets)> loaded)
    : m_thread([&mainQueue, file = std::move(file), loaded = std::move(loaded)]() mutable {
          ::pthread_setname_np(::pthread_self(), kThreadName);
          // Shared, so handing the list over never copies it.
          auto read = std::make_shared<LoadedSnippets>(SnippetStore::readFile(file));
          mainQueue.post([loaded = std::move(loaded), read] { loaded(std::move(*read)); });
      })
{
}

SnippetLoader::~SnippetLoader()
{
    m_thread.join();
}

} // namespace wf
