#pragma once

#include <functional>
#include <thread>

namespace wf {

// Runs a block on the main thread when the process ends through exit() while this object lives.
// The toolkit and Xlib end the process that way when the display goes away, past the event loop
// and every destructor of main's own objects. One per process.
class ExitHook {
public:
    explicit ExitHook(std::function<void()> block);
    ~ExitHook();
    ExitHook(const ExitHook&) = delete;
    ExitHook& operator=(const ExitHook&) = delete;

private:
    static void atExit();

    std::function<void()> m_block;
    std::thread::id m_mainThread;
};

} // namespace wf
