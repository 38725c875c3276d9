#include "platform/x11/X11Session.h"

#include "platform/x11/KeyboardLayout.h"
#include "platform/x11/X11ConnectionLoss.h"
#include "platform/xkb/KeysymKeys.h"
#include "text/Utf.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

// Xlib last: its macros (Bool, Status, None, KeyPress...) would break the Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace wf {

namespace {

constexpr int kXi2Major = 2;
constexpr int kXi2Minor = 2;
constexpr int kDefaultRepeatDelayMilliseconds = 660;
constexpr int kMaxParentSteps = 16;
constexpr std::size_t kMaxTextUnits = 8;
constexpr std::uint8_t kEventTypeMask = 0x7f;
// The keyboard extension's event codes (xkbType) and the wire layout of their first fields.
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;
constexpr std::uint8_t kXkbMapNotify = 1;
constexpr std::uint8_t kXkbStateNotify = 2;
constexpr std::uint8_t kXkbControlsNotify = 3;

struct XkbEventHead {
    std::uint8_t type;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    std::uint32_t time;
    std::uint8_t deviceId;
};

struct XkbStateWire {
    std::uint8_t type;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    std::uint32_t time;
    std::uint8_t deviceId;
    std::uint8_t mods;
    std::uint8_t baseMods;
    std::uint8_t latchedMods;
    std::uint8_t lockedMods;
    std::uint8_t group;
    std::int16_t baseGroup;
    std::int16_t latchedGroup;
    std::uint8_t lockedGroup;
};
constexpr std::uint32_t kFirstKeycode = 8;
constexpr std::uint32_t kKeycodeCount = 256;

bool isDown(const char (&keys)[32], std::uint32_t keycode)
{
    return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

// The request of our last key grab that another client's grab refused: Xlib tells it only here.
std::atomic<unsigned long> g_refusedKeyGrab = 0;

// Errors on this connection are expected (a device or window gone between two requests) and
// answered by the failed call's result; Xlib's default handler would end the program.
int ignoreXErrors(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess && error->request_code == X_GrabKey) {
        g_refusedKeyGrab = error->serial;
    }
    return 0;
}

std::u16string utf16(const std::string& utf8)
{
    std::u16string text = text::utf8ToUtf16(utf8);
    if (text.size() > kMaxTextUnits) {
        // Never split a surrogate pair.
        std::size_t keep = kMaxTextUnits;
        if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) {
            --keep;
        }
        text.resize(keep);
    }
    return text;
}

} // namespace

std::optional<std::string> X11Session::displayProblem()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::string message = "Wrenfold needs an X11 session: no X display found (DISPLAY is not set).";
        if (wayland != nullptr && *wayland != '\0') {
            message += " This is a Wayland session: log in to an X11 (Xorg) session, or start Wrenfold "
                       "with DISPLAY set to the XWayland display.";
        } else {
            message += " Start Wrenfold from your desktop session, or set DISPLAY (for example DISPLAY=:0).";
        }
        return message;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::string("Wrenfold needs an X11 session: the X display \"") + name +
               "\" cannot be opened. Check that the X server runs and that this user may connect to it "
               "(xauth, XAUTHORITY).";
    }
    XCloseDisplay(display);
    return std::nullopt;
}

std::unique_ptr<X11Session> X11Session::open()
{
    // The reading thread and the main thread share the connection.
    XInitThreads();
    XSetErrorHandler(ignoreXErrors);
    X11ConnectionLoss::takeOver();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    // The reading thread must not end the process when the server goes away.
    X11ConnectionLoss::endOnMainThread(display);
    // Read straight from xcb: one read per wake-up, and no copy of each event into Xlib's queue.
    XSetEventQueueOwner(display, XCBOwnsEventQueue);
    return std::unique_ptr<X11Session>(new X11Session(display));
}

X11Session::X11Session(Display* display)
    : m_display(display), m_connection(XGetXCBConnection(display)), m_root(DefaultRootWindow(display)),
      m_context(std::make_unique<QObject>())
{
    m_probeWindow = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                  CopyFromParent, 0, nullptr);
    m_activeWindowAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    m_latestSerial = NextRequest(m_display) - 1;
    queryExtensions();
    m_decoder = KeyboardLayout::create(m_connection);
    m_keyboard = KeyboardLayout::create(m_connection);
    readRepeatSettings();
    XkbStateRec state{};
    if (m_xkbEventBase >= 0 && XkbGetState(m_display, XkbUseCoreKbd, &state) == Success) {
        m_baseModifiers = state.base_mods;
    }
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    // Replies read so far may have brought events along: the thread looks first.
    m_reader = std::thread([this] { read(); });
}

X11Session::~X11Session()
{
    m_stopping = true;
    wakeReader();
    m_reader.join();
    ::close(m_wakeFd);
    ::close(m_timerFd);
    m_decoder.reset();
    m_keyboard.reset();
    XCloseDisplay(m_display);
}

void X11Session::wakeReader()
{
    // Events that Xlib read while the main thread waited for a reply sit in its queue, where
    // the socket cannot show them.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void X11Session::read()
{
    // epoll keeps both descriptors registered: a wake-up costs less than with poll.
    const int waiter = epoll_create1(EPOLL_CLOEXEC);
    epoll_event connection{};
    connection.events = EPOLLIN;
    connection.data.fd = ConnectionNumber(m_display);
    epoll_ctl(waiter, EPOLL_CTL_ADD, connection.data.fd, &connection);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = m_wakeFd;
    epoll_ctl(waiter, EPOLL_CTL_ADD, m_wakeFd, &wake);
    epoll_event timer{};
    timer.events = EPOLLIN;
    timer.data.fd = m_timerFd;
    epoll_ctl(waiter, EPOLL_CTL_ADD, m_timerFd, &timer);
    std::unique_lock<std::mutex> lock(m_mutex);
    bool due = false;
    while (!m_stopping) {
        readEvents();
        if (due) {
            timerFired();
        }
        lock.unlock();
        epoll_event ready[3];
        const int count = epoll_wait(waiter, ready, 3, -1);
        if (count < 0 && errno != EINTR) {
            break;
        }
        bool lost = false;
        due = false;
        for (int i = 0; i < count; ++i) {
            if (ready[i].data.fd == m_wakeFd || ready[i].data.fd == m_timerFd) {
                std::uint64_t times = 0;
                [[maybe_unused]] const auto got = ::read(ready[i].data.fd, &times, sizeof times);
                due = due || ready[i].data.fd == m_timerFd;
            } else {
                lost = lost || (ready[i].events & (EPOLLERR | EPOLLHUP)) != 0;
            }
        }
        if (lost) {
            break;
        }
        lock.lock();
    }
    ::close(waiter);
}

void X11Session::readEvents()
{
    // One read from the socket, then whatever it and the handlers' replies brought along.
    for (xcb_generic_event_t* event = xcb_poll_for_event(m_connection); event != nullptr;
         event = xcb_poll_for_queued_event(m_connection)) {
        static_assert(offsetof(xcb_generic_event_t, full_sequence) == offsetof(WireEvent, fullSequence));
        handle(*reinterpret_cast<const WireEvent*>(event));
        std::free(event);
    }
}

void X11Session::armTimer(Clock::time_point at)
{
    // One timer for every check: it goes off at the earliest, and each check asks for its own
    // time again if that is still to come.
    if (m_timerDue && *m_timerDue <= at) {
        return;
    }
    m_timerDue = at;
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(since.count() / 1'000'000'000);
    // Zero would disarm the timer.
    due.it_value.tv_nsec = std::max<long>(static_cast<long>(since.count() % 1'000'000'000), 1);
    timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &due, nullptr);
}

void X11Session::timerFired()
{
    m_timerDue.reset();
    const auto now = Clock::now();
    if (m_repeatCheckAt && now >= *m_repeatCheckAt) {
        repeatDelayPassed(now);
    }
    if (m_repeatCheckAt) {
        armTimer(*m_repeatCheckAt);
    }
    if (!m_watchingReleases) {
        return;
    }
    if (now >= m_watchReleasesUntil) {
        if (m_fakedDown.empty() && !m_holding) {
            stopWatchingReleases();
            return;
        }
        // A key we hold for the user, or the held keyboard, still needs its releases.
        m_watchReleasesUntil = now + releaseWatch();
    }
    armTimer(m_watchReleasesUntil);
}

void X11Session::queue(Delivery delivery)
{
    m_pending.push_back(std::move(delivery));
    if (!m_deliveryPosted) {
        m_deliveryPosted = true;
        QMetaObject::invokeMethod(
            m_context.get(), [this] { deliverPending(); }, Qt::QueuedConnection);
    }
}

void X11Session::deliverPending()
{
    ++m_deliveryDepth;
    for (;;) {
        Delivery delivery;
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            if (m_pending.empty()) {
                m_deliveryPosted = false;
                // Only between deliveries: a hook inside one may be halfway through its work.
                if (m_deliveryDepth == 1 && m_caughtUp) {
                    m_caughtUp();
                }
                break;
            }
            delivery = std::move(m_pending.front());
            m_pending.pop_front();
        }
        dispatch(delivery);
    }
    --m_deliveryDepth;
}

void X11Session::dispatch(const Delivery& delivery)
{
    if (delivery.typed && ownWindowFocused && ownWindowFocused()) {
        // Typed into our own window: not text to expand.
        InputEvent lost;
        lost.type = EventType::textContextLost;
        if (m_receiver) {
            m_receiver(lost);
        }
        return;
    }
    if (delivery.observed && onUserInput) {
        onUserInput(delivery.event, delivery.keycode, delivery.held);
    }
    if (delivery.received && m_receiver) {
        m_receiver(delivery.event);
    }
    if (delivery.released && onUserKeyRelease) {
        onUserKeyRelease(delivery.keycode);
    }
}

void X11Session::queryExtensions()
{
    int event = 0;
    int error = 0;
    if (XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)) {
        int major = kXi2Major;
        int minor = kXi2Minor;
        m_hasXi22 = XIQueryVersion(m_display, &major, &minor) == Success &&
                    (major > kXi2Major || (major == kXi2Major && minor >= kXi2Minor));
    }
    int major = 0;
    int minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor) == True;

    int opcode = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(m_display, &opcode, &m_xkbEventBase, &error, &xkbMajor, &xkbMinor)) {
        XkbSelectEvents(m_display, XkbUseCoreKbd,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbControlsNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbControlsNotifyMask);
        constexpr unsigned long kStateParts = XkbModifierStateMask | XkbModifierBaseMask |
                                              XkbModifierLatchMask | XkbModifierLockMask | XkbGroupStateMask |
                                              XkbGroupBaseMask | XkbGroupLatchMask | XkbGroupLockMask;
        XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbStateNotify, kStateParts, kStateParts);
    } else {
        m_xkbEventBase = -1;
    }
    m_xtestDeviceAtom = XInternAtom(m_display, "XTEST Device", True);
}

void X11Session::readRepeatSettings()
{
    unsigned int delay = 0;
    unsigned int interval = 0;
    m_repeatDelayMilliseconds = XkbGetAutoRepeatRate(m_display, XkbUseCoreKbd, &delay, &interval) && delay > 0
                                    ? static_cast<int>(delay)
                                    : kDefaultRepeatDelayMilliseconds;
    XKeyboardState state;
    XGetKeyboardControl(m_display, &state);
    m_autoRepeat = state.global_auto_repeat == AutoRepeatModeOn;
}

bool X11Session::hasInputExtensions() const
{
    return m_hasXi22 && m_hasXTest && m_decoder != nullptr && m_keyboard != nullptr;
}

void X11Session::selectRawEvents()
{
    // One call: a second call for the same window and device would replace the mask. Master
    // devices only, or every key would come twice (from the master and from its slave);
    // hierarchy changes can only be selected for all devices. Releases only while watched: each
    // one would wake the reading thread a second time per key.
    unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(rawBits, XI_RawKeyPress);
    if (m_watchingReleases) {
        XISetMask(rawBits, XI_RawKeyRelease);
    }
    XISetMask(rawBits, XI_RawButtonPress);
    unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchyBits, XI_HierarchyChanged);
    XIEventMask masks[] = {{XIAllMasterDevices, static_cast<int>(sizeof rawBits), rawBits},
                           {XIAllDevices, static_cast<int>(sizeof hierarchyBits), hierarchyBits}};
    XISelectEvents(m_display, m_root, masks, 2);
}

X11Session::Clock::duration X11Session::releaseWatch()
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kReleaseWatchSeconds));
}

void X11Session::watchReleases()
{
    m_watchReleasesUntil = Clock::now() + releaseWatch();
    if (m_watchingReleases || !m_listening) {
        return;
    }
    armTimer(m_watchReleasesUntil);
    m_watchingReleases = true;
    selectRawEvents();
    // Asked after the selection: a key let go since comes as a release.
    char keys[32] = {};
    XLockDisplay(m_display);
    XQueryKeymap(m_display, keys);
    m_heldSinceSerial = NextRequest(m_display) - 1;
    XUnlockDisplay(m_display);
    m_latestSerial = m_heldSinceSerial;
    m_held.clear();
    for (std::uint32_t keycode = kFirstKeycode; keycode < kKeycodeCount; ++keycode) {
        if (isDown(keys, keycode)) {
            m_held.press(keycode, roleOf(keycode));
        }
    }
}

void X11Session::stopWatchingReleases()
{
    m_watchingReleases = false;
    m_held.clear();
    selectRawEvents();
    XFlush(m_display);
}

bool X11Session::keyIsDown(std::uint32_t keycode)
{
    if (m_watchingReleases) {
        return m_held.isHeld(keycode);
    }
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    return keycode < kKeycodeCount && isDown(keys, keycode);
}

KeyboardLayout* X11Session::keyboard()
{
    // The main thread's own copy, brought up to what the reading thread has seen.
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (m_keyboard && std::exchange(m_keyboardReload, false)) {
        m_keyboard->reload();
    }
    if (m_keyboard && m_keyboardMask) {
        const KeyboardMask& mask = *m_keyboardMask;
        m_keyboard->updateMask(mask.base, mask.latched, mask.locked, mask.baseGroup, mask.latchedGroup,
                               mask.lockedGroup);
        m_keyboardMask.reset();
    }
    return m_keyboard.get();
}

HeldKeys X11Session::heldKeys()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    watchReleases();
    wakeReader();
    return m_held;
}

void X11Session::setPrefilter(Prefilter prefilter, std::function<void()> caughtUp)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_prefilter = std::move(prefilter);
    m_caughtUp = std::move(caughtUp);
}

bool X11Session::startListening(Receiver receiver)
{
    if (!hasInputExtensions()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_listening) {
        selectRawEvents();
        // Xlib reports a refused selection only to the error handler: ask what was selected.
        int count = 0;
        XIEventMask* selected = XIGetSelectedEvents(m_display, m_root, &count);
        bool rawSelected = false;
        for (int i = 0; i < count; ++i) {
            rawSelected =
                rawSelected || (selected[i].deviceid == XIAllMasterDevices && selected[i].mask_len > 0 &&
                                XIMaskIsSet(selected[i].mask, XI_RawKeyPress));
        }
        if (selected != nullptr) {
            XFree(selected);
        }
        if (!rawSelected) {
            wakeReader();
            return false;
        }
        m_listening = true;
        trackFocus();
        XFlush(m_display);
        wakeReader();
    }
    m_receiver = std::move(receiver);
    m_receiving = true;
    return true;
}

void X11Session::stopListening()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_receiver = nullptr;
    m_receiving = false;
    m_prefilter = nullptr;
    m_caughtUp = nullptr;
    m_repeatCheckAt.reset();
}

bool X11Session::foreignKeyboardGrab()
{
    const bool grabbed = probeForeignGrab();
    wakeReader();
    return grabbed;
}

bool X11Session::probeForeignGrab()
{
    // The probe window is never mapped, and the server answers AlreadyGrabbed before it checks
    // that the window is viewable: so this never takes the keyboard, it only asks.
    const int status =
        XGrabKeyboard(m_display, m_probeWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(m_display, CurrentTime);
    }
    return status == AlreadyGrabbed || status == GrabFrozen;
}

void X11Session::fakeKey(std::uint32_t keycode, bool press, std::int64_t sourceUserData,
                         unsigned long delayMilliseconds)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    fakeKeyLocked(keycode, press, sourceUserData, delayMilliseconds);
}

void X11Session::fakeKeyLocked(std::uint32_t keycode, bool press, std::int64_t sourceUserData,
                               unsigned long delayMilliseconds)
{
    watchReleases();
    // No other thread's request may come between the fake and the serial read.
    XLockDisplay(m_display);
    XTestFakeKeyEvent(m_display, keycode, press ? True : False, delayMilliseconds);
    // After the call: Xlib may have sent a request of its own first.
    const unsigned long serial = NextRequest(m_display) - 1;
    XUnlockDisplay(m_display);
    m_latestSerial = serial;
    m_log.record(serial, keycode, press, sourceUserData);
    if (press) {
        m_fakedDown.insert(keycode);
    } else {
        m_fakedDown.erase(keycode);
    }
}

void X11Session::flush()
{
    XFlush(m_display);
    wakeReader();
}

void X11Session::sync()
{
    XSync(m_display, False);
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        readEvents();
    }
    deliverPending();
}

void X11Session::holdKeys(unsigned long window)
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_pausedHolds.clear();
        m_cameToUs.clear();
        m_keysHoldWindow = window;
        m_keysHoldSerial = 0;
        if (window != 0 && window != m_keysRefusedOn) {
            grabWindowKeysLocked();
            return;
        }
    }
    // Where another client's key grab refused ours, the keyboard is held whole from the start.
    holdKeyboard();
}

void X11Session::resumeHold()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (keysHoldRefusedLocked()) {
            // The whole keyboard is held instead, and the keys held from now on are held for us.
            m_keysRefusedOn = m_keysHoldWindow;
            m_keysHoldSerial = 0;
        } else if (!m_holding && m_keysHoldWindow != 0 && m_keysHoldWindow != m_keysRefusedOn) {
            grabWindowKeysLocked();
            return;
        }
    }
    holdKeyboard();
}

void X11Session::grabWindowKeysLocked()
{
    watchReleases();
    // Every key of the window: the keyboard is taken only once the user presses one, so the
    // application sees no focus change while nobody types.
    XLockDisplay(m_display);
    m_keysHoldSerial = NextRequest(m_display);
    m_holdSerial = m_keysHoldSerial;
    m_latestSerial = m_holdSerial;
    m_releaseSerial = 0;
    XGrabKey(m_display, AnyKey, AnyModifier, m_keysHoldWindow, False, GrabModeAsync, GrabModeAsync);
    XUnlockDisplay(m_display);
    m_keysHeldOn = m_keysHoldWindow;
    m_holding = true;
}

bool X11Session::keysHoldRefused() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return keysHoldRefusedLocked();
}

bool X11Session::keysHoldRefusedLocked() const
{
    return m_keysHoldSerial != 0 && g_refusedKeyGrab == m_keysHoldSerial;
}

void X11Session::sendPastHold(const std::function<void()>& send)
{
    // No other client's request, another program's faked keys among them, is taken between the
    // hold's end and its return: keys typed meanwhile are held on either side of ours.
    XGrabServer(m_display);
    pauseHold();
    send();
    resumeHold();
    XUngrabServer(m_display);
    flush();
}

void X11Session::pauseHold()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_holding) {
        return;
    }
    XLockDisplay(m_display);
    const unsigned long release = NextRequest(m_display);
    m_pausedHolds.emplace_back(m_holdSerial, release);
    m_latestSerial = release;
    ungrabLocked();
    XUnlockDisplay(m_display);
    m_holdSerial = 0;
}

void X11Session::ungrabLocked()
{
    if (m_keysHeldOn != 0) {
        XUngrabKey(m_display, AnyKey, AnyModifier, m_keysHeldOn);
        m_keysHeldOn = 0;
    }
    // Also ends the grab that a key pressed on a held window started.
    XUngrabKeyboard(m_display, CurrentTime);
    m_holding = false;
}

bool X11Session::holdKeyboard()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    watchReleases();
    if (m_holdWindow == 0) {
        // Mapped, so it can take the keyboard; off screen and input only, so nobody sees it.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        m_holdWindow = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(m_display, m_holdWindow);
    }
    XLockDisplay(m_display);
    m_holdSerial = NextRequest(m_display);
    m_latestSerial = m_holdSerial;
    m_releaseSerial = 0;
    m_holding = true;
    const int status =
        XGrabKeyboard(m_display, m_holdWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XUnlockDisplay(m_display);
    m_holding = status == GrabSuccess;
    if (!m_holding) {
        m_holdSerial = 0;
    }
    wakeReader();
    return m_holding;
}

void X11Session::releaseKeyboard(const std::vector<std::uint32_t>& retype, std::int64_t sourceUserData)
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_holding) {
            XLockDisplay(m_display);
            m_releaseSerial = NextRequest(m_display);
            m_latestSerial = m_releaseSerial;
            ungrabLocked();
            XUnlockDisplay(m_display);
        }
        if (keysHoldRefusedLocked()) {
            m_keysRefusedOn = m_keysHoldWindow;
        }
        m_keysHoldSerial = 0;
        for (const std::uint32_t keycode : retype) {
            // A key that went elsewhere (a window manager's shortcut comes before a window's keys)
            // is not typed again.
            const auto taken = std::find(m_cameToUs.begin(), m_cameToUs.end(), keycode);
            if (taken == m_cameToUs.end()) {
                continue;
            }
            m_cameToUs.erase(taken);
            // A key still down on the device we type through would take our press for nothing.
            if (m_held.isHeld(keycode)) {
                fakeKeyLocked(keycode, false, sourceUserData);
            }
            fakeKeyLocked(keycode, true, sourceUserData);
            fakeKeyLocked(keycode, false, sourceUserData);
        }
    }
    flush();
}

unsigned long X11Session::focusedWindow()
{
    const unsigned long focus = queryFocus();
    wakeReader();
    return focus;
}

unsigned long X11Session::queryFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus == None || focus == PointerRoot ? 0 : focus;
}

bool X11Session::isTransientFor(unsigned long window, unsigned long owner)
{
    // The dialog's own window or an ancestor names the window it belongs to; the owner given may
    // be that window or one inside it.
    Window dialogOf = 0;
    for (int step = 0; step < kMaxParentSteps && window != 0 && window != m_root && dialogOf == 0; ++step) {
        if (XGetTransientForHint(m_display, window, &dialogOf) == 0) {
            dialogOf = 0;
        }
        window = parentOf(window);
    }
    bool transient = false;
    for (int step = 0; step < kMaxParentSteps && owner != 0 && owner != m_root && dialogOf != 0 && !transient;
         ++step) {
        transient = owner == dialogOf;
        owner = parentOf(owner);
    }
    wakeReader();
    return transient;
}

unsigned long X11Session::parentOf(unsigned long window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, window, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return parent;
}

void X11Session::trackFocus()
{
    const unsigned long focus = queryFocus();
    if (focus == m_trackedFocus) {
        return;
    }
    if (m_trackedFocus != 0) {
        XSelectInput(m_display, m_trackedFocus, NoEventMask);
    }
    // Its focus-out tells of another client's grab and of the focus moving on; its end of the
    // focus going with it.
    if (focus != 0) {
        XSelectInput(m_display, focus, FocusChangeMask | StructureNotifyMask);
    }
    m_trackedFocus = focus;
}

void X11Session::resetCompose()
{
    m_decoder->resetCompose();
    m_composeIdle = true;
}

std::u16string X11Session::typeText(std::uint32_t keycode)
{
    std::u16string text = utf16(m_decoder->type(keycode));
    // Text comes only once no sequence is under way any more; none while one is.
    m_composeIdle = !text.empty();
    return text;
}

void X11Session::loseTypingContext()
{
    resetCompose();
    m_repeatCheckAt.reset();
    InputEvent lost;
    lost.type = EventType::textContextLost;
    deliver(lost);
}

void X11Session::handleFocusEvent()
{
    loseTypingContext();
    trackFocus();
}

void X11Session::handle(const WireEvent& event)
{
    const std::uint8_t type = event.responseType & kEventTypeMask;
    switch (type) {
    case XCB_KEY_PRESS:
        // Only a hold of ours sends us core key presses: this key did not reach the application.
        m_cameToUs.push_back(reinterpret_cast<const xcb_key_press_event_t&>(event).detail);
        return;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        if (m_trackedFocus != 0 && focus.event == m_trackedFocus &&
            focus.detail != XCB_NOTIFY_DETAIL_POINTER) {
            handleFocusEvent();
        }
        return;
    }
    case XCB_DESTROY_NOTIFY:
        if (m_trackedFocus != 0 &&
            reinterpret_cast<const xcb_destroy_notify_event_t&>(event).event == m_trackedFocus) {
            handleFocusEvent();
        }
        return;
    case XCB_GE_GENERIC: {
        const auto& raw = reinterpret_cast<const RawEvent&>(event);
        if (raw.extension == m_xiOpcode) {
            handleRawEvent(raw, fullSerial(event.fullSequence));
        }
        return;
    }
    default:
        if (m_xkbEventBase >= 0 && type == m_xkbEventBase) {
            handleKeyboardEvent(event);
        }
        return;
    }
}

unsigned long X11Session::fullSerial(std::uint32_t sequence) const
{
    // The serial nearest to our latest request that has these low bits: the serials an event is
    // compared with lie far closer to it than 2^31 requests.
    const auto delta = static_cast<std::int32_t>(sequence - static_cast<std::uint32_t>(m_latestSerial));
    return m_latestSerial + static_cast<unsigned long>(static_cast<long>(delta));
}

void X11Session::handleKeyboardEvent(const WireEvent& event)
{
    if (!m_decoder) {
        return;
    }
    const auto& any = reinterpret_cast<const XkbEventHead&>(event);
    switch (any.xkbType) {
    case kXkbStateNotify: {
        const auto& state = reinterpret_cast<const XkbStateWire&>(event);
        if (state.deviceId == m_decoder->deviceId()) {
            m_baseModifiers = state.baseMods;
            m_keyTexts.clear();
            m_decoder->updateMask(state.baseMods, state.latchedMods, state.lockedMods, state.baseGroup,
                                  state.latchedGroup, state.lockedGroup);
            m_keyboardMask = {state.baseMods,  state.latchedMods,  state.lockedMods,
                              state.baseGroup, state.latchedGroup, state.lockedGroup};
        }
        break;
    }
    case kXkbNewKeyboardNotify:
    case kXkbMapNotify:
        // setxkbmap announces every keyboard device; only the core keyboard's map is ours.
        if (any.deviceId == m_decoder->deviceId()) {
            m_decoder->reload();
            m_keyboardReload = true;
            // The new keymap comes with no compose sequence under way.
            m_keyTexts.clear();
            m_composeIdle = true;
            readRepeatSettings();
        }
        break;
    case kXkbControlsNotify:
        readRepeatSettings();
        break;
    default:
        break;
    }
}

void X11Session::handleRawEvent(const RawEvent& raw, unsigned long serial)
{
    switch (raw.evtype) {
    case XI_HierarchyChanged:
        // Device ids may be reused for other devices.
        m_xtestDevices.clear();
        break;
    case XI_RawKeyPress:
        keyPress(raw.detail, serial, raw.sourceid, raw.time);
        break;
    case XI_RawKeyRelease:
        keyRelease(raw.detail, serial, raw.sourceid);
        break;
    case XI_RawButtonPress:
        buttonPress(static_cast<int>(raw.detail));
        break;
    default:
        break;
    }
}

void X11Session::keyPress(std::uint32_t keycode, unsigned long serial, int sourceId, std::uint32_t time)
{
    if (!m_decoder) {
        return;
    }
    if (isXTestDevice(sourceId)) {
        if (const auto marker = m_log.take(serial, keycode, true)) {
            // Our own key: the application's compose state ends with it, and ours too.
            resetCompose();
            const std::uint32_t keysym = m_decoder->keysym(keycode);
            if (!KeyboardLayout::isModifierKeysym(keysym)) {
                InputEvent event;
                event.key = keyForKeysym(keysym);
                event.sourceUserData = *marker;
                if (*marker == kRetypedUserData) {
                    event.modifiers = userModifiers();
                    event.text = typeText(keycode);
                }
                deliver(event);
            }
            return;
        }
    }
    // Read late, a press from before the watch may have had its release go unselected.
    if (m_watchingReleases && serial >= m_heldSinceSerial) {
        m_held.press(keycode, roleOf(keycode));
    }
    const KeyTextCache::Key* known = m_composeIdle ? m_keyTexts.find(keycode) : nullptr;
    const std::uint32_t keysym = known != nullptr ? known->keysym : m_decoder->keysym(keycode);
    if (KeyboardLayout::isModifierKeysym(keysym)) {
        return;
    }
    // Without a focus window to watch, only asking tells of another client's grab.
    if (m_trackedFocus == 0) {
        trackFocus();
    }
    if (m_trackedFocus == 0 && probeForeignGrab()) {
        // Typed into another client's grab: not text to expand.
        loseTypingContext();
        return;
    }
    InputEvent event;
    event.modifiers = userModifiers();
    event.key = keyForKeysym(keysym);
    bool repeats = false;
    if (known != nullptr) {
        event.text = known->text;
        repeats = known->repeats;
    } else {
        const bool fromIdle = m_composeIdle;
        event.text = typeText(keycode);
        repeats = m_decoder->repeats(keycode);
        if (fromIdle && m_composeIdle) {
            m_keyTexts.store(keycode, {keysym, event.text, repeats});
        }
    }
    if (m_autoRepeat && repeats) {
        // One check for a run of keys, not one per key: it looks at the latest when it is due.
        m_repeatKey = keycode;
        m_repeatPressedTime = time;
        if (!m_repeatCheckAt) {
            m_repeatArmedAt = Clock::now();
            m_repeatArmedTime = time;
            m_repeatCheckAt = m_repeatArmedAt + std::chrono::milliseconds(m_repeatDelayMilliseconds);
            armTimer(*m_repeatCheckAt);
        }
    }
    observeAndDeliver(std::move(event), keycode, serial, true);
}

void X11Session::keyRelease(std::uint32_t keycode, unsigned long serial, int sourceId)
{
    if (isXTestDevice(sourceId) && m_log.take(serial, keycode, false)) {
        return;
    }
    m_held.release(keycode);
    if (keycode == m_repeatKey) {
        m_repeatKey = 0;
    }
    // Only a key we hold down for the user needs the main thread's answer.
    if (m_fakedDown.count(keycode) == 0) {
        return;
    }
    Delivery delivery;
    delivery.keycode = keycode;
    delivery.released = true;
    queue(std::move(delivery));
}

void X11Session::buttonPress(int button)
{
    // Buttons 4 to 7 are the wheel's scroll steps, not presses.
    InputEvent event;
    switch (button) {
    case Button1:
        event.type = EventType::leftMouseDown;
        break;
    case Button3:
        event.type = EventType::rightMouseDown;
        break;
    case Button4:
    case Button5:
    case 6:
    case 7:
        return;
    default:
        event.type = EventType::otherMouseDown;
        break;
    }
    observeAndDeliver(std::move(event), 0, 0, false);
}

void X11Session::repeatDelayPassed(Clock::time_point now)
{
    m_repeatCheckAt.reset();
    if (m_repeatKey == 0) {
        return;
    }
    // The server's time now, from where it stood when the check was set: the keys carry its time.
    const auto sinceArmed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_repeatArmedAt);
    const std::uint32_t serverNow = m_repeatArmedTime + static_cast<std::uint32_t>(sinceArmed.count());
    const std::int32_t held = static_cast<std::int32_t>(serverNow - m_repeatPressedTime);
    if (held < m_repeatDelayMilliseconds) {
        m_repeatArmedAt = now;
        m_repeatArmedTime = serverNow;
        m_repeatCheckAt = now + std::chrono::milliseconds(m_repeatDelayMilliseconds - held);
        return;
    }
    const std::uint32_t keycode = std::exchange(m_repeatKey, 0);
    // The application now receives repeated characters that no raw event reports.
    if (keyIsDown(keycode)) {
        InputEvent lost;
        lost.type = EventType::textContextLost;
        deliver(lost);
    }
}

bool X11Session::isXTestDevice(int deviceId)
{
    if (m_xtestDeviceAtom == 0) {
        return false;
    }
    if (const auto known = m_xtestDevices.find(deviceId); known != m_xtestDevices.end()) {
        return known->second;
    }
    int count = 0;
    Atom* properties = XIListProperties(m_display, deviceId, &count);
    bool xtest = false;
    for (int i = 0; i < count; ++i) {
        xtest = xtest || properties[i] == m_xtestDeviceAtom;
    }
    if (properties != nullptr) {
        XFree(properties);
    }
    m_xtestDevices.emplace(deviceId, xtest);
    return xtest;
}

HeldKeys::Role X11Session::roleOf(std::uint32_t keycode) const
{
    if (!m_decoder) {
        return HeldKeys::Role::none;
    }
    switch (m_decoder->baseKeysym(keycode)) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return HeldKeys::Role::shift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return HeldKeys::Role::control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
    case XKB_KEY_Hyper_L:
    case XKB_KEY_Hyper_R:
        return HeldKeys::Role::command;
    case XKB_KEY_ISO_Level3_Shift:
    case XKB_KEY_ISO_Level5_Shift:
    case XKB_KEY_Mode_switch:
        return HeldKeys::Role::otherModifier;
    default:
        // Lock keys are left alone: pressing one again would toggle its lock.
        return HeldKeys::Role::none;
    }
}

void X11Session::observeAndDeliver(InputEvent event, std::uint32_t keycode, unsigned long serial, bool typed)
{
    // What the prefilter takes in needs nobody else: the hooks watch the typing only while an
    // expansion runs, and then the prefilter passes everything.
    if (m_prefilter && m_receiving && !m_prefilter(event)) {
        return;
    }
    // The main thread may act on it: an expansion will want to know which keys are held, and
    // that is asked here, not between its look at the typing and its keys.
    watchReleases();
    Delivery delivery;
    delivery.event = std::move(event);
    delivery.typed = typed;
    delivery.keycode = keycode;
    // The serial is the last request the server had taken when it made the event.
    delivery.held =
        keycode != 0 && ((m_holdSerial != 0 && serial >= m_holdSerial &&
                          (m_releaseSerial == 0 || serial < m_releaseSerial)) ||
                         std::any_of(m_pausedHolds.begin(), m_pausedHolds.end(), [serial](const auto& span) {
                             return serial >= span.first && serial < span.second;
                         }));
    delivery.observed = true;
    delivery.received = m_receiving;
    queue(std::move(delivery));
}

void X11Session::deliver(const InputEvent& event)
{
    if (!m_receiving || (m_prefilter && !m_prefilter(event))) {
        return;
    }
    Delivery delivery;
    delivery.event = event;
    delivery.received = true;
    queue(std::move(delivery));
}

ModifierSet X11Session::userModifiers() const
{
    if (m_watchingReleases) {
        return m_held.modifiers();
    }
    ModifierSet modifiers;
    if ((m_baseModifiers & ShiftMask) != 0) {
        modifiers |= Modifier::shift;
    }
    if ((m_baseModifiers & ControlMask) != 0) {
        modifiers |= Modifier::control;
    }
    if ((m_baseModifiers & (Mod1Mask | Mod4Mask)) != 0) {
        modifiers |= Modifier::command;
    }
    return modifiers;
}

std::optional<WindowClass> X11Session::classOf(unsigned long window)
{
    for (int step = 0; step < kMaxParentSteps && window != 0 && window != m_root; ++step) {
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(m_display, window, &hint) != 0) {
            WindowClass result{hint.res_name != nullptr ? hint.res_name : "",
                               hint.res_class != nullptr ? hint.res_class : ""};
            XFree(hint.res_name);
            XFree(hint.res_class);
            return result;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count) == 0) {
            break;
        }
        if (children != nullptr) {
            XFree(children);
        }
        window = parent;
    }
    return std::nullopt;
}

WindowClass X11Session::focusedWindowClass()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    std::optional<WindowClass> found;
    if (focus != None && focus != PointerRoot) {
        found = classOf(focus);
    }
    if (!found) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(m_display, m_root, m_activeWindowAtom, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &value) == Success &&
            value != nullptr) {
            if (items == 1 && format == 32) {
                found = classOf(*reinterpret_cast<unsigned long*>(value));
            }
            XFree(value);
        }
    }
    wakeReader();
    return found.value_or(WindowClass{});
}

} // namespace wf
