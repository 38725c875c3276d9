#pragma once

namespace wf {

// Turns SIGTERM, SIGINT and SIGHUP into a byte on a socket that the event loop can watch, since almost
// nothing may be done inside a signal handler. One per process.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal has arrived; -1 when the socket could not be made.
    int readableDescriptor() const { return m_sockets[0]; }
    // Empties the socket; the number of the last signal, or 0.
    int takeSignal();

private:
    int m_sockets[2] = {-1, -1};
};

} // namespace wf
