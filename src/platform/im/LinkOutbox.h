#pragma once

#include "link/LinkProtocol.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace wf {

// Sends every message the program puts on the link, in the order given, from a thread of its
// own, and encodes the published state there: a long list never holds the main thread, and an
// answer to Attach never overtakes a broadcast queued before it.
class LinkOutbox {
public:
    explicit LinkOutbox(QDBusConnection connection);
    // Sends what is still queued, then ends the thread.
    ~LinkOutbox();
    LinkOutbox(const LinkOutbox&) = delete;
    LinkOutbox& operator=(const LinkOutbox&) = delete;

    // Builds and encodes the state on the thread and broadcasts it when it differs from the last
    // one; then `done` is called there with whether it changed and whether some snippet in it
    // places the clipboard.
    void publishState(std::function<link::StateMessage()> build,
                      std::function<void(bool changed, bool clipboardWanted)> done);
    // Answers an Attach call with the newest state, then sends the clipboard to the caller
    // (unless it is empty).
    void answerAttach(const QDBusMessage& call, const std::string& clipboardPayload);
    // Sends the clipboard message to one attached component.
    void sendClipboard(const QString& component, const std::string& clipboardPayload);
    void send(const QDBusMessage& message);

private:
    void post(std::function<void()> job);
    void run();

    QDBusConnection m_connection;
    // Touched only on the thread.
    std::string m_statePayload;
    QString m_stateText;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace wf
