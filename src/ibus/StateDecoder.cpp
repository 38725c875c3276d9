#include "ibus/StateDecoder.h"

#include "link/LinkCodec.h"

#include <exception>
#include <utility>
#include <variant>

namespace wf::ibus {

struct StateDecoder::Result {
    StateDecoder* decoder;
    std::shared_ptr<bool> alive;
    std::uint64_t generation;
    std::optional<im::SnippetMirror> mirror;
    std::string refusal;
};

StateDecoder::StateDecoder(Callbacks callbacks)
    : m_callbacks(std::move(callbacks)), m_context(g_main_context_ref_thread_default())
{
    m_thread = std::thread([this] { run(); });
}

StateDecoder::~StateDecoder()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    *m_alive = false;
    g_main_context_unref(m_context);
}

void StateDecoder::decode(std::string payload, std::uint64_t generation)
{
    {
        std::lock_guard lock(m_mutex);
        m_next = Job{std::move(payload), generation};
    }
    m_wake.notify_one();
}

void StateDecoder::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_next.has_value(); });
            if (m_stopping) {
                return;
            }
            job = std::move(*m_next);
            m_next.reset();
        }
        auto result = std::make_unique<Result>(Result{this, m_alive, job.generation, std::nullopt, {}});
        try {
            auto decoded = link::LinkCodec::decodeState(job.payload);
            if (auto* error = std::get_if<link::LinkError>(&decoded)) {
                result->refusal = std::move(error->description);
            } else {
                auto& state = std::get<link::StateMessage>(decoded);
                result->mirror.emplace();
                result->mirror->update(std::move(state.snippets), state.paused, state.backendActive,
                                       state.excludedPrograms);
                result->mirror->setPickerShortcut(std::move(state.pickerShortcut));
            }
        } catch (const std::exception& error) {
            result->mirror.reset();
            result->refusal = error.what();
        }
        deliver(std::move(result));
    }
}

void StateDecoder::deliver(std::unique_ptr<Result> result)
{
    // Always queued on the engine's loop, never run here: g_main_context_invoke would call back on
    // this thread whenever the loop is idle, out of order with results already queued.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &StateDecoder::dispatch, result.release(),
                          [](gpointer data) { delete static_cast<Result*>(data); });
    g_source_attach(source, m_context);
    g_source_unref(source);
}

gboolean StateDecoder::dispatch(gpointer data)
{
    auto* result = static_cast<Result*>(data);
    if (!*result->alive) {
        return G_SOURCE_REMOVE;
    }
    // On the engine's loop: nothing may be thrown back into GLib.
    try {
        if (result->mirror) {
            result->decoder->m_callbacks.decoded(result->generation, std::move(*result->mirror));
        } else {
            result->decoder->m_callbacks.refused(result->refusal);
        }
    } catch (const std::exception& error) {
        result->decoder->m_callbacks.refused(error.what());
    }
    return G_SOURCE_REMOVE;
}

} // namespace wf::ibus
