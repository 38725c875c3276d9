/*
 * Runs one worker thread over a queue of jobs, first in, first out. The public calls only wrap
 * their work in a closure and queue it, so they return before anything is encoded or sent; run
 * takes the closures out and executes them one after another. The last encoded state is touched by
 * those closures alone and needs no lock, while the mutex guards the queue and the stop flag.
 */
#include "platform/im/LinkOutbox.h"

#include "engine/Template.h"
#include "link/LinkCodec.h"

#include <algorithm>
#include <utility>

namespace wf {

namespace {

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The thread member is declared last, so the worker starts when all it uses exists. The encoded
// empty state is the starting point: an Attach answered before the first publish still gets a
// state, and publishing an empty one first counts as unchanged.
LinkOutbox::LinkOutbox(QDBusConnection connection)
    : m_connection(std::move(connection)), m_statePayload(link::LinkCodec::encode(link::StateMessage{})),
      m_stateText(QString::fromStdString(m_statePayload)), m_thread([this] { run(); })
{
}

LinkOutbox::~LinkOutbox()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LinkOutbox::publishState(std::function<link::StateMessage()> build,
                              std::function<void(bool changed, bool clipboardWanted)> done)
{
    post([this, build = std::move(build), done = std::move(done)] {
        const link::StateMessage state = build();
        std::string payload = link::LinkCodec::encode(state);
        if (payload == m_statePayload) {
            // The second false says nothing about the clipboard; it has a meaning only when
            // changed is true.
            done(false, false);
            return;
        }
        m_statePayload = std::move(payload);
        m_stateText = QString::fromStdString(m_statePayload);
        QDBusMessage signal = QDBusMessage::createSignal(q(link::kObjectPath), q(link::kInterface),
                                                         q(link::kStateChangedSignal));
        signal << m_stateText;
        m_connection.send(signal);
        done(true, std::any_of(state.snippets.begin(), state.snippets.end(), [](const Snippet& snippet) {
                 return Template::placesClipboard(snippet.content);
             }));
    });
}

void LinkOutbox::answerAttach(const QDBusMessage& call, const std::string& clipboardPayload)
{
    post([this, call, clipboardPayload] {
        // The text is read when the job runs, so it includes the states queued before this call.
        m_connection.send(call.createReply(m_stateText));
        if (!clipboardPayload.empty()) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(
                call.service(), q(link::kObjectPath), q(link::kInterface), q(link::kClipboardChangedSignal));
            signal << QString::fromStdString(clipboardPayload);
            m_connection.send(signal);
        }
    });
}

void LinkOutbox::sendClipboard(const QString& component, const std::string& clipboardPayload)
{
    // Targeted, never broadcast: the clipboard may hold a secret.
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        component, q(link::kObjectPath), q(link::kInterface), q(link::kClipboardChangedSignal));
    signal << QString::fromStdString(clipboardPayload);
    send(signal);
}

void LinkOutbox::send(const QDBusMessage& message)
{
    post([this, message] { m_connection.send(message); });
}

void LinkOutbox::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void LinkOutbox::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // An empty queue here means stopping, so jobs queued before the stop still run.
        if (m_jobs.empty()) {
            return;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked, so callers can queue more while a job encodes or sends.
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace wf
