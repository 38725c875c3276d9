/*
 * Hands payloads to a decoding thread and schedules each result onto fcitx5's event loop, where
 * the callbacks run.
 */
#include "fcitx5/StateDecoder.h"

#include <utility>

namespace wf::fcitx5 {

StateDecoder::StateDecoder(fcitx::EventLoop& loop, Callbacks callbacks) : m_callbacks(std::move(callbacks))
{
    m_dispatcher.attach(&loop);
    m_thread.emplace([this](im::StateDecodingThread::Result result) { deliver(std::move(result)); });
}

StateDecoder::~StateDecoder()
{
    // The thread hands its results to the dispatcher, so it must be gone before the dispatcher
    // loses its loop.
    m_thread.reset();
    m_dispatcher.detach();
}

void StateDecoder::decode(std::string payload, std::uint64_t generation)
{
    m_thread->decode(std::move(payload), generation);
}

void StateDecoder::deliver(im::StateDecodingThread::Result result)
{
    // A refusal goes out without its generation, so unlike a decoded mirror it cannot be matched
    // to an owner.
    if (!result.mirror) {
        m_dispatcher.schedule(
            [this, description = std::move(result.refusal)] { m_callbacks.refused(description); });
        return;
    }
    m_dispatcher.schedule([this, generation = result.generation, mirror = std::move(result.mirror)] {
        m_callbacks.decoded(generation, mirror);
    });
}

} // namespace wf::fcitx5
