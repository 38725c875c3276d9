#pragma once

#include "imcore/SnippetMirror.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <glib.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace wf::ibus {

// Decodes the program's state messages and builds a mirror from them on a thread of its own, so a
// large snippet list never holds the engine's loop; the result comes back on the main context of
// the thread that made the decoder. Only the newest waiting message is kept: memory stays bounded
// however fast messages come.
class StateDecoder {
public:
    struct Callbacks {
        // generation: the caller's count handed to decode(), handed back with the result.
        std::function<void(std::uint64_t generation, im::SnippetMirror mirror)> decoded;
        std::function<void(const std::string& description)> refused;
    };

    explicit StateDecoder(Callbacks callbacks);
    ~StateDecoder();
    StateDecoder(const StateDecoder&) = delete;
    StateDecoder& operator=(const StateDecoder&) = delete;

    void decode(std::string payload, std::uint64_t generation);

private:
    struct Job {
        std::string payload;
        std::uint64_t generation = 0;
    };
    struct Result;

    void run();
    void deliver(std::unique_ptr<Result> result);
    static gboolean dispatch(gpointer result);

    Callbacks m_callbacks;
    GMainContext* m_context;
    // Results still queued on the context after the decoder is gone find this false.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_next;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace wf::ibus
