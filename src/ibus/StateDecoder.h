#pragma once

#include "imcore/SnippetMirror.h"
#include "imcore/StateDecodingThread.h"

#include <cstdint>
#include <functional>
#include <glib.h>
#include <memory>
#include <optional>
#include <string>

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
    struct Queued;

    void deliver(im::StateDecodingThread::Result result);
    static gboolean dispatch(gpointer queued);

    Callbacks m_callbacks;
    GMainContext* m_context;
    // Results still queued on the context after the decoder is gone find this false.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Made last, stopped first: no result is handed over once the decoder goes.
    std::optional<im::StateDecodingThread> m_thread;
};

} // namespace wf::ibus
