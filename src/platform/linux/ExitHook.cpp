#include "platform/linux/ExitHook.h"

#include <cstdlib>
#include <utility>

namespace wf {

namespace {

// exit() reaches nothing but static storage.
ExitHook* gHook = nullptr;
bool gRegistered = false;

} // namespace

ExitHook::ExitHook(std::function<void()> block)
    : m_block(std::move(block)), m_mainThread(std::this_thread::get_id())
{
    gHook = this;
    if (!gRegistered) {
        gRegistered = std::atexit(&ExitHook::atExit) == 0;
    }
}

ExitHook::~ExitHook()
{
    gHook = nullptr;
}

void ExitHook::atExit()
{
    // Another thread's exit() must not touch what the main thread owns.
    if (ExitHook* hook = std::exchange(gHook, nullptr);
        hook != nullptr && std::this_thread::get_id() == hook->m_mainThread) {
        hook->m_block();
    }
}

} // namespace wf
