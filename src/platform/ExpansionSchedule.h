#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wf {

// What the user typed into the application between an abbreviation's last key and the erasing.
// It stands after the abbreviation there, so it is erased with it and pasted after the snippet.
struct TypedMeanwhile {
    std::string text;
    // A key or click there moved the caret or changed text that cannot be followed.
    bool cancelled = false;
};

// What the user did while the application fetched the pasted text.
struct TypedWhilePasting {
    // Characters typed meanwhile that now follow the pasted text.
    std::int64_t charactersAfter = 0;
    // The caret went elsewhere: moving it back into the snippet would land in the wrong place.
    bool caretMoved = false;
};

// When the steps of an expansion may go on. Each wait has an upper bound, the step's fixed
// delay; a platform that can tell sooner that a step may go on runs it sooner.
class ExpansionSchedule {
public:
    virtual ~ExpansionSchedule() = default;
    // An abbreviation was just completed: `erase` runs once the erasing may start, never if the
    // expansion must not happen (the keys went to another client's keyboard grab).
    virtual void whenMayErase(double boundSeconds, std::function<void()> erase) = 0;
    // What was typed since the last whenMayErase, up to now, into the application.
    virtual TypedMeanwhile typedMeanwhile() = 0;
    // The expansion goes no further (the snippet asks for fields first): every key held reaches
    // the application now. True when nothing was typed after the abbreviation.
    virtual bool callOff()
    {
        const TypedMeanwhile typed = typedMeanwhile();
        return !typed.cancelled && typed.text.empty();
    }
    // The erasing keys are posted. A platform that can sends them now, so the application erases
    // while the clipboard is saved and taken; what the user types meanwhile stays away from the
    // application until after the paste.
    virtual void erasePosted() {}
    // The keys that take an expansion back (erasing, then typing the abbreviation) are posted in
    // place of a paste: they go out now, and every key held since whenMayErase reaches the
    // application after them.
    virtual void typingPosted() {}
    // The clipboard holds the text: `paste` runs once the application can fetch it.
    virtual void whenMayPaste(double boundSeconds, std::function<void()> paste) = 0;
    // The paste keys are about to go out: `moveCursor` runs once the application has fetched all
    // the text.
    virtual void whenPasteFetched(double boundSeconds,
                                  std::function<void(const TypedWhilePasting&)> moveCursor) = 0;
    // `restore` runs once the clipboard may be given back.
    virtual void whenMayRestore(double delaySeconds, std::function<void()> restore) = 0;
};

} // namespace wf
