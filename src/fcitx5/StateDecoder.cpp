#include "fcitx5/StateDecoder.h"

#include "link/LinkCodec.h"

#include <exception>
#include <utility>
#include <variant>

namespace wf::fcitx5 {

StateDecoder::StateDecoder(fcitx::EventLoop& loop, Callbacks callbacks) : m_callbacks(std::move(callbacks))
{
    m_dispatcher.attach(&loop);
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
    m_dispatcher.detach();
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
        try {
            auto decoded = link::LinkCodec::decodeState(job.payload);
            if (auto* error = std::get_if<link::LinkError>(&decoded)) {
                m_dispatcher.schedule([this, description = std::move(error->description)] {
                    m_callbacks.refused(description);
                });
                continue;
            }
            auto& state = std::get<link::StateMessage>(decoded);
            auto mirror = std::make_shared<im::SnippetMirror>();
            mirror->update(std::move(state.snippets), state.paused, state.backendActive, state.excludedPrograms);
            mirror->setPickerShortcut(std::move(state.pickerShortcut));
            m_dispatcher.schedule([this, generation = job.generation, mirror = std::move(mirror)] {
                m_callbacks.decoded(generation, mirror);
            });
        } catch (const std::exception& error) {
            m_dispatcher.schedule([this, what = std::string(error.what())] { m_callbacks.refused(what); });
        }
    }
}

} // namespace wf::fcitx5
