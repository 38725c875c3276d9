#pragma once

#include "imcore/SnippetMirror.h"

#include <condition_variable>
#include <cstdint>
#include <fcitx-utils/event.h>
#include <fcitx-utils/eventdispatcher.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace wf::fcitx5 {

// Decodes the program's state messages and builds the mirror from them on a thread of its own, so
// a large snippet list never holds fcitx5's loop; the result comes back on that loop. Only the
// newest waiting message is kept, so memory stays bounded however fast messages come.
class StateDecoder {
public:
    struct Callbacks {
        std::function<void(std::uint64_t generation, std::shared_ptr<im::SnippetMirror>)> decoded;
        std::function<void(std::string description)> refused;
    };

    StateDecoder(fcitx::EventLoop& loop, Callbacks callbacks);
    ~StateDecoder();
    StateDecoder(const StateDecoder&) = delete;
    StateDecoder& operator=(const StateDecoder&) = delete;

    // generation: the caller's count of links, handed back with the result.
    void decode(std::string payload, std::uint64_t generation);

private:
    struct Job {
        std::string payload;
        std::uint64_t generation = 0;
    };

    void run();

    Callbacks m_callbacks;
    fcitx::EventDispatcher m_dispatcher;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_next;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace wf::fcitx5
