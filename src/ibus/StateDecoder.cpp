#include "ibus/StateDecoder.h"

#include <exception>
#include <utility>

namespace wf::ibus {

struct StateDecoder::Queued {
    StateDecoder* decoder;
    std::shared_ptr<bool> alive;
    im::StateDecodingThread::Result result;
};

StateDecoder::StateDecoder(Callbacks callbacks)
    : m_callbacks(std::move(callbacks)), m_context(g_main_context_ref_thread_default())
{
    m_thread.emplace([this](im::StateDecodingThread::Result result) { deliver(std::move(result)); });
}

StateDecoder::~StateDecoder()
{
    m_thread.reset();
    *m_alive = false;
    g_main_context_unref(m_context);
}

void StateDecoder::decode(std::string payload, std::uint64_t generation)
{
    m_thread->decode(std::move(payload), generation);
}

void StateDecoder::deliver(im::StateDecodingThread::Result result)
{
    // Always queued on the engine's loop, never run here: g_main_context_invoke would call back on
    // this thread whenever the loop is idle, out of order with results already queued.
    auto* queued = new Queued{this, m_alive, std::move(result)};
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &StateDecoder::dispatch, queued,
                          [](gpointer data) { delete static_cast<Queued*>(data); });
    g_source_attach(source, m_context);
    g_source_unref(source);
}

gboolean StateDecoder::dispatch(gpointer data)
{
    auto* queued = static_cast<Queued*>(data);
    if (!*queued->alive) {
        return G_SOURCE_REMOVE;
    }
    StateDecoder& decoder = *queued->decoder;
    im::StateDecodingThread::Result& result = queued->result;
    // On the engine's loop: nothing may be thrown back into GLib.
    try {
        if (result.mirror) {
            decoder.m_callbacks.decoded(result.generation, std::move(*result.mirror));
        } else {
            decoder.m_callbacks.refused(result.refusal);
        }
    } catch (const std::exception& error) {
        decoder.m_callbacks.refused(error.what());
    }
    return G_SOURCE_REMOVE;
}

} // namespace wf::ibus
