#pragma once

#include <string>
#include <sys/types.h>

namespace wf::test {

// A private X server for one test program: Xvfb on the first free display it finds.
class XvfbServer {
public:
    // Throws std::runtime_error when Xvfb does not start.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", the value for DISPLAY.
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace wf::test
