/*
 * Passes termination signals from a handler to the event loop through a non-blocking socket pair.
 * The handler writes the signal's number as one byte to one end, and takeSignal drains the other.
 * If the pair can't be made, no handler is installed and the signals keep the action they had.
 */
#include "platform/linux/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace wf {

namespace {

// A signal handler can reach nothing but static storage.
volatile std::sig_atomic_t gWriteDescriptor = -1;

void onSignal(int number)
{
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (gWriteDescriptor >= 0) {
        // The socket doesn't block, so when it is full the byte is dropped and the handler still
        // returns.
        [[maybe_unused]] const auto written = ::write(gWriteDescriptor, &byte, 1);
    }
    errno = savedErrno;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

TerminationSignals::TerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_sockets) != 0) {
        m_sockets[0] = m_sockets[1] = -1;
        return;
    }
    // Set before the handlers are installed, so the first signal already has a socket to go to.
    gWriteDescriptor = m_sockets[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) {
        sigaction(number, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (m_sockets[0] < 0) {
        return;
    }
    // The default actions return before the sockets close, so a late signal can't write to a
    // closed or reused descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals) {
        sigaction(number, &action, nullptr);
    }
    gWriteDescriptor = -1;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

int TerminationSignals::takeSignal()
{
    int last = 0;
    unsigned char byte = 0;
    // Reading goes on until the socket is empty. SIGHUP followed by SIGTERM therefore returns
    // SIGTERM, and the earlier one is not reported.
    while (m_sockets[0] >= 0 && ::read(m_sockets[0], &byte, 1) == 1) {
        last = byte;
    }
    return last;
}

} // namespace wf
