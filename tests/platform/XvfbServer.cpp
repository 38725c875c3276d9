/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * returns only once that number has arrived, and cleans up after its own failures, since no
 * destructor runs then; otherwise the destructor stops and reaps the child.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace wf::test {

namespace {

constexpr int kStartTimeoutMilliseconds = 20000;

} // namespace

XvfbServer::XvfbServer()
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("cannot make a pipe for Xvfb");
    }
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
               "1280x800x24", static_cast<char*>(nullptr));
        // Leaves the forked copy without running the parent's exit handlers.
        _exit(127);
    }
    // With the parent's write end closed, a dying Xvfb gives end of file at once instead of a full
    // timeout.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    // Xvfb writes the display number and a newline once it accepts clients.
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&readable, 1, kStartTimeoutMilliseconds) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty() || c != '\n') {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not report a display (is the xvfb package installed?)");
    }
    m_display = ":" + number;
}

XvfbServer::~XvfbServer()
{
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

} // namespace wf::test
