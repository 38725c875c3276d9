#pragma once

#include "platform/WindowFocus.h"

#include <cstdint>
#include <functional>
#include <memory>

struct _XDisplay;
class QTimer;

namespace wf {

// Moves the keyboard focus between the user's window and one of the program's own, on a
// connection of its own: through the window manager (_NET_ACTIVE_WINDOW) where there is one, and
// XSetInputFocus besides. Each move is checked until the server reports it done.
class X11WindowFocus : public WindowFocus {
public:
    static constexpr int kCheckIntervalMilliseconds = 10;
    // A window that has not taken the focus by then will not.
    static constexpr int kMoveTimeoutMilliseconds = 1500;

    // None without a display. Needs a Qt application object.
    static std::unique_ptr<X11WindowFocus> open();
    ~X11WindowFocus() override;
    X11WindowFocus(const X11WindowFocus&) = delete;
    X11WindowFocus& operator=(const X11WindowFocus&) = delete;

    void remember() override;
    void take(std::uint64_t nativeWindow) override;
    void giveBack(std::function<void(bool returned)> done) override;

private:
    explicit X11WindowFocus(_XDisplay* display);
    // Asks for the focus on window, whose managed top-level window is topLevel.
    void request(unsigned long window, unsigned long topLevel);
    // Checks every few milliseconds until the focus is within window, then calls done.
    void awaitFocus(unsigned long window, unsigned long topLevel, std::function<void(bool)> done);
    void check();
    unsigned long focused() const;
    unsigned long activeWindow() const;
    bool isViewable(unsigned long window) const;
    bool isWithin(unsigned long window, unsigned long ancestor) const;

    _XDisplay* m_display;
    unsigned long m_root;
    unsigned long m_activeWindowAtom;
    unsigned long m_rememberedFocus = 0;
    unsigned long m_rememberedTopLevel = 0;
    // The move being waited for.
    unsigned long m_target = 0;
    unsigned long m_targetTopLevel = 0;
    int m_waitedMilliseconds = 0;
    std::function<void(bool)> m_done;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace wf
