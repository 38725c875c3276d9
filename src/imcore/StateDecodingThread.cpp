/*
 * Runs one worker thread that turns state messages into fresh mirrors. decode() leaves a job in a
 * one-place slot and wakes run(), which takes it, builds the Result outside the lock and passes it
 * to deliver. The slot and the stop flag are shared under m_mutex.
 */
#include "imcore/StateDecodingThread.h"

#include "link/LinkCodec.h"

#include <exception>
#include <utility>
#include <variant>

namespace wf::im {

StateDecodingThread::StateDecodingThread(std::function<void(Result)> deliver) : m_deliver(std::move(deliver))
{
    m_thread = std::thread([this] { run(); });
}

StateDecodingThread::~StateDecodingThread()
{
    {
        // Set under the lock, so run() cannot test the flag and then sleep through the wake-up.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void StateDecodingThread::decode(std::string payload, std::uint64_t generation)
{
    {
        std::lock_guard lock(m_mutex);
        // With 1 being decoded, 2 then 3 arriving leaves only 3 here, so deliveries are 1, 3.
        m_next = Job{std::move(payload), generation};
    }
    m_wake.notify_one();
}

void StateDecodingThread::run()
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
            // A moved-from optional still has a value; without the reset the loop would decode the
            // emptied payload.
            m_next.reset();
        }
        m_deliver(decoded(job));
    }
}

StateDecodingThread::Result StateDecodingThread::decoded(const Job& job)
{
    Result result;
    result.generation = job.generation;
    // A guest in the framework's process: nothing thrown here may end it.
    try {
        auto message = link::LinkCodec::decodeState(job.payload);
        if (auto* error = std::get_if<link::LinkError>(&message)) {
            result.refusal = std::move(error->description);
            return result;
        }
        auto& state = std::get<link::StateMessage>(message);
        auto mirror = std::make_shared<SnippetMirror>();
        mirror->update(std::move(state.snippets), state.paused, state.backendActive, state.excludedPrograms);
        mirror->setPickerShortcut(std::move(state.pickerShortcut));
        mirror->setUndoesWithBackspace(state.undoWithBackspace);
        result.mirror = std::move(mirror);
    } catch (const std::exception& error) {
        result.mirror.reset();
        result.refusal = error.what();
    }
    return result;
}

} // namespace wf::im
