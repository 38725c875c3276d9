#pragma once

#include "engine/ExpansionSteps.h"
#include "engine/RestoreStep.h"
#include "platform/ExpansionSchedule.h"
#include "platform/InputEvent.h"

#include <cstdint>
#include <vector>

namespace wf {

// The user's keys during one expansion and when its steps may go on, decided from what the
// application is seen to do: events in (a key typed, a look at the typing, the paste keys out,
// a fetch answered, a timer), steps out. No clock and no display of its own, so its rules are
// tested as orders of events.
class ExpansionRun {
public:
    // After a fetch of the pasted text, time for the application to ask again: xfce4-terminal
    // fetches it twice, the second under a millisecond after the first, and takes keys that come
    // before the second answer as typed before the text.
    static constexpr double kFetchSettleSeconds = 0.02;
    // A fetch that can be seen is waited for past the paste's bound, this long at most.
    static constexpr double kSeenFetchLimitSeconds = 1.0;

    // Another window that has the focus once the restore is due (a terminal's "unsafe paste"
    // question) may still paste: the restore waits while it has the focus, at most this long.
    static constexpr double kDialogHoldSeconds = 30.0;
    static constexpr double kDialogPollSeconds = 0.1;
    // After such a window has gone, time for the paste it may have started.
    static constexpr double kAfterDialogSeconds = 0.5;

    // The restore is due after `heldSeconds` of waiting on a window transient for the one pasted
    // into; `dialogFocused` when such a window has the focus now.
    static RestoreStep restoreDue(bool dialogFocused, double heldSeconds);

    // An abbreviation was completed and its keys are held from here on.
    void start();
    // A key of the user's the server took; `held` when it was kept from the application.
    void keyTyped(const InputEvent& event, std::uint32_t keycode, bool held);
    // Another client's key grab refused the hold: every key so far reached the application.
    void holdRefused();
    // The look before the erasing: what was typed meanwhile, and the keys to release when the
    // expansion is called off by it.
    TypedMeanwhile lookBeforeErase(ExpansionSteps& steps);
    // The expansion goes no further: every key held goes out. True when nothing was typed.
    bool callOff(ExpansionSteps& steps);
    // The keys that take an expansion back are out: every key held follows them.
    ExpansionSteps typingPosted();
    // The paste keys are out; `fetchSeen` when the application's fetch of the text can be seen.
    // The timer is the bound after which the caret moves anyway.
    ExpansionSteps pastePosted(double boundSeconds, bool fetchSeen);
    // The application was handed the pasted text.
    ExpansionSteps fetchAnswered();
    ExpansionSteps timerPassed(std::uint64_t token);
    // Keys held between the last release and now, once the server was asked for every key it
    // took: they go out too, a moment late rather than lost. The run is over.
    std::vector<std::uint32_t> lateHeld();

private:
    struct Typed {
        InputEvent event;
        std::uint32_t keycode = 0;
        bool held = false;
    };
    // `closing`: the held keys went out, those the server took meanwhile are still to be swept.
    enum class Phase { idle, beforeErase, pasting, fetching, closing };

    std::vector<std::uint32_t> heldKeycodes(std::size_t from) const;
    void addRelease(ExpansionSteps& steps) const;
    // Every key held so far; the run then waits for the late ones.
    std::vector<std::uint32_t> releaseHeld();
    ExpansionSteps caretStep();
    ExpansionSteps::Timer timer(double seconds);

    Phase m_phase = Phase::idle;
    std::vector<Typed> m_typed;
    // Keys logged before the last release; those after it are late.
    std::size_t m_released = 0;
    std::uint64_t m_boundToken = 0;
    std::uint64_t m_settleToken = 0;
    std::uint64_t m_lastToken = 0;
};

} // namespace wf
