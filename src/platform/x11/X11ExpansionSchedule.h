#pragma once

#include "platform/ExpansionSchedule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace wf {

class ExpansionRun;
struct ExpansionSteps;
class X11Pasteboard;
class X11Session;
class XTestKeyPoster;

// Carries out the steps an ExpansionRun decides, fed with what the server tells: the server
// hands the application the user's keys before anything we send after them, so the erasing
// starts at once; the clipboard is ours as soon as it is written; the application has the text
// once it fetched it. The fixed delays are only the upper bounds.
class X11ExpansionSchedule final : public ExpansionSchedule {
public:
    X11ExpansionSchedule(X11Session& session, X11Pasteboard& pasteboard, XTestKeyPoster& poster);
    ~X11ExpansionSchedule() override;
    X11ExpansionSchedule(const X11ExpansionSchedule&) = delete;
    X11ExpansionSchedule& operator=(const X11ExpansionSchedule&) = delete;

    void whenMayErase(double boundSeconds, std::function<void()> erase) override;
    TypedMeanwhile typedMeanwhile() override;
    bool callOff() override;
    void erasePosted() override;
    void typingPosted() override;
    void whenMayPaste(double boundSeconds, std::function<void()> paste) override;
    void whenPasteFetched(double boundSeconds,
                          std::function<void(const TypedWhilePasting&)> moveCursor) override;
    void whenMayRestore(double delaySeconds, std::function<void()> restore) override;

private:
    // Reads every key the server took until now, the whole keyboard held where the window's
    // hold was refused.
    void readTyping();
    void carryOut(const ExpansionSteps& steps);
    // False when the fetch cannot be seen.
    bool watchFetch();
    // Every key held goes out, and then those the server took meanwhile.
    void release(const std::vector<std::uint32_t>& keycodes);
    void holdRestore(std::uint64_t run, double heldSeconds, std::function<void()> restore);

    X11Session& m_session;
    X11Pasteboard& m_pasteboard;
    XTestKeyPoster& m_poster;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<ExpansionRun> m_expansion;
    std::uint64_t m_run = 0;
    std::function<void(const TypedWhilePasting&)> m_moveCursor;
    // The window that had the focus when the abbreviation fired.
    unsigned long m_pastedInto = 0;
};

} // namespace wf
