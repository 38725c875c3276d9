#pragma once

#include "imcore/SnippetMirror.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace wf::im {

// Decodes the program's state messages and builds mirrors from them on a thread of its own, so a
// large snippet list never holds the framework's loop. Only the newest waiting message is kept:
// memory stays bounded however fast messages come, and no result follows a newer one.
class StateDecodingThread {
public:
    struct Result {
        // The caller's count handed to decode(), handed back.
        std::uint64_t generation = 0;
        // None when the message was refused; then the refusal says why.
        std::shared_ptr<SnippetMirror> mirror;
        std::string refusal;
    };

    // deliver runs on the decoding thread: it hands the result over to the front end's loop.
    explicit StateDecodingThread(std::function<void(Result)> deliver);
    // Stops and joins the thread; no delivery happens after it returns.
    ~StateDecodingThread();
    StateDecodingThread(const StateDecodingThread&) = delete;
    StateDecodingThread& operator=(const StateDecodingThread&) = delete;

    void decode(std::string payload, std::uint64_t generation);

private:
    struct Job {
        std::string payload;
        std::uint64_t generation = 0;
    };

    void run();
    static Result decoded(const Job& job);

    std::function<void(Result)> m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_next;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace wf::im
