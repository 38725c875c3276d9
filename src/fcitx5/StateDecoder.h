#pragma once

#include "imcore/SnippetMirror.h"
#include "imcore/StateDecodingThread.h"

#include <cstdint>
#include <fcitx-utils/event.h>
#include <fcitx-utils/eventdispatcher.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    void deliver(im::StateDecodingThread::Result result);

    Callbacks m_callbacks;
    fcitx::EventDispatcher m_dispatcher;
    // Made after the dispatcher is attached and stopped before it is detached.
    std::optional<im::StateDecodingThread> m_thread;
};

} // namespace wf::fcitx5
