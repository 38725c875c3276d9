#pragma once

#include "platform/ExpansionSchedule.h"
#include "platform/InputEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

class QObject;

namespace wf {

class X11Pasteboard;
class X11Session;
class XTestKeyPoster;

// The expansion's steps driven by what the server tells: the server hands the application the
// user's keys before anything we send after them, so the erasing starts at once; the clipboard is
// ours as soon as it is written; the application has the text once it fetched it. The fixed
// delays are only the upper bounds. What the user types is watched throughout, so it ends up
// where it was typed: after the snippet.
class X11ExpansionSchedule final : public ExpansionSchedule {
public:
    // Another window that has the focus once the restore is due (a terminal's "unsafe paste"
    // question) may still paste: the restore waits while it has the focus, at most this long.
    static constexpr double kDialogHoldSeconds = 30.0;
    static constexpr int kDialogPollMilliseconds = 100;
    // After such a window has gone, time for the paste it may have started.
    static constexpr int kAfterDialogMilliseconds = 500;
    // A fetch that can be seen is waited for past the bound, this long at most: an application
    // that stalls takes the keys after the paste key before it asks for the text.
    static constexpr double kSeenFetchLimitSeconds = 1.0;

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
    struct Typed {
        InputEvent event;
        std::uint32_t keycode = 0;
        bool held = false;
    };
    enum class Phase { idle, beforeErase, pasting };

    void observe(const InputEvent& event, std::uint32_t keycode, bool held);
    void fetched(std::uint64_t run);
    // The keys held back for us among those typed from m_typed[from] on, in order.
    std::vector<std::uint32_t> heldKeycodes(std::size_t from) const;
    void holdRestore(std::uint64_t run, double heldSeconds, std::function<void()> restore);

    X11Session& m_session;
    X11Pasteboard& m_pasteboard;
    XTestKeyPoster& m_poster;
    std::unique_ptr<QObject> m_context;
    Phase m_phase = Phase::idle;
    std::vector<Typed> m_typed;
    std::size_t m_retyped = 0;
    std::uint64_t m_run = 0;
    std::function<void(const TypedWhilePasting&)> m_moveCursor;
    // The window that had the focus when the abbreviation fired.
    unsigned long m_pastedInto = 0;
};

} // namespace wf
