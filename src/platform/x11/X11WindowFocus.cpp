/*
 * Moves the keyboard focus to a window and back, then polls the X server to see whether it
 * arrived. Call remember first, while the user's window still has the focus, then take, and later
 * giveBack, which aims at what remember stored. Both moves go through awaitFocus, which sends the
 * request and starts a timer; check then runs on each tick, repeats the request now and then, and
 * ends the wait on arrival or timeout. Only one move is awaited at a time, so a new one replaces
 * the target of the last.
 */
#include "platform/x11/X11WindowFocus.h"

#include <QObject>
#include <QTimer>

#include <utility>

// Xlib last: its macros (Bool, Status, None, KeyPress...) would break the Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace wf {

namespace {

// Bounds the climb in isWithin, which makes a round trip to the server for each step.
constexpr int kMaxParentSteps = 32;
// The pager's source indication: window managers honour it without focus-stealing checks,
// since the user asked for the move.
constexpr long kSourcePager = 2;

} // namespace

std::unique_ptr<X11WindowFocus> X11WindowFocus::open()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<X11WindowFocus>(new X11WindowFocus(display));
}

X11WindowFocus::X11WindowFocus(Display* display)
    : m_display(display), m_root(DefaultRootWindow(display)),
      m_activeWindowAtom(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(kCheckIntervalMilliseconds);
    // The timer is also the connection's context, so the lambda holding `this` goes when the timer
    // does.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { check(); });
}

X11WindowFocus::~X11WindowFocus()
{
    // The timer goes first, since its check uses the display.
    m_timer.reset();
    XCloseDisplay(m_display);
}

unsigned long X11WindowFocus::focused() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // PointerRoot is a focus mode and not a window id, so callers see it as no window.
    return focus == PointerRoot ? None : focus;
}

unsigned long X11WindowFocus::activeWindow() const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    Window active = None;
    if (XGetWindowProperty(m_display, m_root, m_activeWindowAtom, 0, 1, False, XA_WINDOW, &type, &format,
                           &items, &after, &value) == Success &&
        value != nullptr) {
        if (items == 1 && format == 32) {
            // Xlib hands back format 32 items as longs, even where a long has 64 bits, so the
            // value can be read as a Window.
            active = *reinterpret_cast<Window*>(value);
        }
        XFree(value);
    }
    return active;
}

bool X11WindowFocus::isViewable(unsigned long window) const
{
    XWindowAttributes attributes{};
    return window != None && XGetWindowAttributes(m_display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool X11WindowFocus::isWithin(unsigned long window, unsigned long ancestor) const
{
    // The focus may sit on a child of the wanted window, so this climbs from the focus through its
    // parents. If the focus is C, inside B, inside the target, the third step finds it. Reaching
    // the root means no match.
    for (int step = 0; step < kMaxParentSteps && window != None && window != m_root; ++step) {
        if (window == ancestor) {
            return true;
        }
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        window = parent;
    }
    return false;
}

void X11WindowFocus::remember()
{
    m_rememberedFocus = focused();
    m_rememberedTopLevel = activeWindow();
}

void X11WindowFocus::request(unsigned long window, unsigned long topLevel)
{
    if (topLevel != None) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = topLevel;
        message.xclient.message_type = m_activeWindowAtom;
        message.xclient.format = 32;
        message.xclient.data.l[0] = kSourcePager;
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    }
    // XSetInputFocus fails with BadMatch on a window that is not viewable; check's repeats cover
    // one that is mapped later.
    if (isViewable(window)) {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    }
    XFlush(m_display);
}

void X11WindowFocus::awaitFocus(unsigned long window, unsigned long topLevel, std::function<void(bool)> done)
{
    if (m_done) {
        // A move still waited for is overtaken by this one.
        auto overtaken = std::exchange(m_done, nullptr);
        overtaken(false);
    }
    m_target = window;
    m_targetTopLevel = topLevel;
    m_waitedMilliseconds = 0;
    m_done = std::move(done);
    request(window, topLevel);
    m_timer->start();
}

void X11WindowFocus::check()
{
    const bool arrived = isWithin(focused(), m_target);
    m_waitedMilliseconds += kCheckIntervalMilliseconds;
    // Time is counted in ticks: at 10 ms each, the request is repeated at 100, 200 and so on up to
    // 1400, and the tick that reaches 1500 gives up.
    if (!arrived && m_waitedMilliseconds < kMoveTimeoutMilliseconds) {
        // The window may have been mapped, or the window manager done with its own move, since.
        if (m_waitedMilliseconds % (kCheckIntervalMilliseconds * 10) == 0) {
            request(m_target, m_targetTopLevel);
        }
        return;
    }
    // Timer and m_done are cleared before the callback runs, so it can start another move without
    // that one being stopped or overwritten here.
    m_timer->stop();
    if (auto done = std::exchange(m_done, nullptr)) {
        done(arrived);
    }
}

void X11WindowFocus::take(std::uint64_t nativeWindow)
{
    // The program's own window is not managed until mapped, so it gets XSetInputFocus once viewable.
    awaitFocus(static_cast<unsigned long>(nativeWindow), static_cast<unsigned long>(nativeWindow), nullptr);
}

void X11WindowFocus::giveBack(std::function<void(bool returned)> done)
{
    const unsigned long window = m_rememberedFocus != None ? m_rememberedFocus : m_rememberedTopLevel;
    // One viewable window is enough: when the focus window is not viewable but its top-level is,
    // request still asks the window manager.
    if (window == None || (!isViewable(window) && !isViewable(m_rememberedTopLevel))) {
        m_timer->stop();
        m_done = nullptr;
        if (done) {
            done(false);
        }
        return;
    }
    if (!done) {
        done = [](bool) {};
    }
    awaitFocus(window, m_rememberedTopLevel, std::move(done));
}

} // namespace wf
