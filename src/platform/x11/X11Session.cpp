#include "platform/x11/X11Session.h"

#include "platform/x11/KeyboardLayout.h"
#include "platform/xkb/KeysymKeys.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

// Xlib last: its macros (Bool, Status, None, KeyPress...) would break the Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace wf {

namespace {

constexpr int kXi2Major = 2;
constexpr int kXi2Minor = 2;
constexpr int kDefaultRepeatDelayMilliseconds = 660;
constexpr int kMaxParentSteps = 16;
constexpr std::size_t kMaxTextUnits = 8;

// The request of our last key grab that another client's grab refused.
unsigned long g_refusedKeyGrab = 0;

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
    std::u16string text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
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
    XSetErrorHandler(ignoreXErrors);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<X11Session>(new X11Session(display));
}

X11Session::X11Session(Display* display)
    : m_display(display), m_root(DefaultRootWindow(display)), m_context(std::make_unique<QObject>()),
      m_repeatTimer(std::make_unique<QTimer>())
{
    m_probeWindow = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                  CopyFromParent, 0, nullptr);
    m_activeWindowAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    queryExtensions();
    m_keyboard = KeyboardLayout::create(XGetXCBConnection(m_display));
    readRepeatSettings();

    m_repeatTimer->setSingleShot(true);
    m_repeatTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_repeatTimer.get(), &QTimer::timeout, m_context.get(), [this] { repeatDelayPassed(); });

    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_context.get(), [this] { drain(); });
    // Replies read so far may have brought events along.
    scheduleDrain();
}

X11Session::~X11Session()
{
    m_notifier.reset();
    m_keyboard.reset();
    XCloseDisplay(m_display);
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
    return m_hasXi22 && m_hasXTest && m_keyboard != nullptr;
}

bool X11Session::startListening(Receiver receiver)
{
    if (!hasInputExtensions()) {
        return false;
    }
    if (!m_listening) {
        // One call: a second call for the same window and device would replace the mask. Master
        // devices only, or every key would come twice (from the master and from its slave);
        // hierarchy changes can only be selected for all devices.
        unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(rawBits, XI_RawKeyPress);
        XISetMask(rawBits, XI_RawKeyRelease);
        XISetMask(rawBits, XI_RawButtonPress);
        unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(hierarchyBits, XI_HierarchyChanged);
        XIEventMask masks[] = {{XIAllMasterDevices, static_cast<int>(sizeof rawBits), rawBits},
                               {XIAllDevices, static_cast<int>(sizeof hierarchyBits), hierarchyBits}};
        XISelectEvents(m_display, m_root, masks, 2);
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
        scheduleDrain();
        if (!rawSelected) {
            return false;
        }
        m_listening = true;
        seedHeldKeys();
        trackFocus();
        XFlush(m_display);
        scheduleDrain();
    }
    m_receiver = std::move(receiver);
    return true;
}

void X11Session::stopListening()
{
    m_receiver = nullptr;
    m_repeatTimer->stop();
}

void X11Session::seedHeldKeys()
{
    // Keys already down (Ctrl held while the program starts) count from the start.
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    m_held.clear();
    for (std::uint32_t keycode = 8; keycode < 256; ++keycode) {
        if ((keys[keycode / 8] & (1 << (keycode % 8))) != 0) {
            m_held.press(keycode, roleOf(keycode));
        }
    }
}

bool X11Session::foreignKeyboardGrab()
{
    // The probe window is never mapped, and the server answers AlreadyGrabbed before it checks
    // that the window is viewable: so this never takes the keyboard, it only asks.
    const int status =
        XGrabKeyboard(m_display, m_probeWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(m_display, CurrentTime);
    }
    scheduleDrain();
    return status == AlreadyGrabbed || status == GrabFrozen;
}

void X11Session::fakeKey(std::uint32_t keycode, bool press, std::int64_t sourceUserData,
                         unsigned long delayMilliseconds)
{
    XTestFakeKeyEvent(m_display, keycode, press ? True : False, delayMilliseconds);
    // After the call: Xlib may have sent a request of its own first.
    m_log.record(NextRequest(m_display) - 1, keycode, press, sourceUserData);
}

void X11Session::flush()
{
    XFlush(m_display);
    scheduleDrain();
}

void X11Session::sync()
{
    XSync(m_display, False);
    drain();
}

void X11Session::holdKeys(unsigned long window)
{
    m_earlierHoldSerial = 0;
    m_earlierReleaseSerial = 0;
    m_cameToUs.clear();
    // Where another client's key grab refused ours, the keyboard is held whole from the start.
    if (window == 0 || window == m_keysRefusedOn) {
        holdKeyboard();
        return;
    }
    // Every key of the window: the keyboard is taken only once the user presses one, so the
    // application sees no focus change while nobody types.
    m_keysHoldSerial = NextRequest(m_display);
    m_holdSerial = m_keysHoldSerial;
    m_releaseSerial = 0;
    XGrabKey(m_display, AnyKey, AnyModifier, window, False, GrabModeAsync, GrabModeAsync);
    m_keysHeldOn = window;
    m_keysHoldWindow = window;
    m_holding = true;
}

bool X11Session::keysHoldRefused() const
{
    return m_keysHoldSerial != 0 && g_refusedKeyGrab == m_keysHoldSerial;
}

void X11Session::pauseHold()
{
    if (!m_holding) {
        return;
    }
    m_earlierHoldSerial = m_holdSerial;
    m_earlierReleaseSerial = NextRequest(m_display);
    ungrab();
    m_holdSerial = 0;
}

void X11Session::ungrab()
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
    if (m_holdWindow == 0) {
        // Mapped, so it can take the keyboard; off screen and input only, so nobody sees it.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        m_holdWindow = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(m_display, m_holdWindow);
    }
    m_holdSerial = NextRequest(m_display);
    m_releaseSerial = 0;
    m_holding = true;
    const int status =
        XGrabKeyboard(m_display, m_holdWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    m_holding = status == GrabSuccess;
    if (!m_holding) {
        m_holdSerial = 0;
    }
    scheduleDrain();
    return m_holding;
}

void X11Session::releaseKeyboard(const std::vector<std::uint32_t>& retype, std::int64_t sourceUserData)
{
    if (m_holding) {
        m_releaseSerial = NextRequest(m_display);
        ungrab();
    }
    if (keysHoldRefused()) {
        m_keysRefusedOn = m_keysHoldWindow;
    }
    m_keysHoldSerial = 0;
    for (const std::uint32_t keycode : retype) {
        // A key that went elsewhere (a window manager's shortcut comes before a window's keys) is
        // not typed again.
        const auto taken = std::find(m_cameToUs.begin(), m_cameToUs.end(), keycode);
        if (taken == m_cameToUs.end()) {
            continue;
        }
        m_cameToUs.erase(taken);
        // A key still down on the device we type through would take our press for nothing.
        if (m_held.isHeld(keycode)) {
            fakeKey(keycode, false, sourceUserData);
        }
        fakeKey(keycode, true, sourceUserData);
        fakeKey(keycode, false, sourceUserData);
    }
    flush();
}

unsigned long X11Session::focusedWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    scheduleDrain();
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
    scheduleDrain();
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
    const unsigned long focus = focusedWindow();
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

void X11Session::handleFocusEvent()
{
    m_keyboard->resetCompose();
    m_repeatTimer->stop();
    InputEvent lost;
    lost.type = EventType::textContextLost;
    deliver(lost);
    trackFocus();
}

void X11Session::scheduleDrain()
{
    // Events that Xlib already read sit in its queue, where the socket notifier cannot see them.
    if (m_drainQueued) {
        return;
    }
    m_drainQueued = true;
    QMetaObject::invokeMethod(
        m_context.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void X11Session::drain()
{
    m_drainQueued = false;
    // One read from the socket, then whatever it and the handlers' replies brought along.
    for (int queued = XEventsQueued(m_display, QueuedAfterReading); queued > 0;
         queued = XEventsQueued(m_display, QueuedAlready)) {
        XEvent event;
        XNextEvent(m_display, &event);
        handle(event);
    }
}

void X11Session::handle(XEvent& event)
{
    // Only a hold of ours sends us core key presses: this key did not reach the application.
    if (event.type == KeyPress) {
        m_cameToUs.push_back(static_cast<std::uint32_t>(event.xkey.keycode));
        return;
    }
    if (m_trackedFocus != 0 && event.xany.window == m_trackedFocus &&
        ((event.type == FocusOut && event.xfocus.detail != NotifyPointer) ||
         (event.type == FocusIn && event.xfocus.detail != NotifyPointer) || event.type == DestroyNotify)) {
        handleFocusEvent();
        return;
    }
    if (m_xkbEventBase >= 0 && event.type == m_xkbEventBase) {
        handleKeyboardEvent(event);
        return;
    }
    if (event.type == GenericEvent && event.xcookie.extension == m_xiOpcode &&
        XGetEventData(m_display, &event.xcookie)) {
        handleRawEvent(event.xcookie.evtype, event.xcookie.data);
        XFreeEventData(m_display, &event.xcookie);
    }
}

void X11Session::handleKeyboardEvent(XEvent& event)
{
    if (!m_keyboard) {
        return;
    }
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    switch (xkb.any.xkb_type) {
    case XkbStateNotify:
        if (xkb.state.device == m_keyboard->deviceId()) {
            m_keyboard->updateMask(xkb.state.base_mods, xkb.state.latched_mods, xkb.state.locked_mods,
                                   xkb.state.base_group, xkb.state.latched_group, xkb.state.locked_group);
        }
        break;
    case XkbNewKeyboardNotify:
    case XkbMapNotify:
        // setxkbmap announces every keyboard device; only the core keyboard's map is ours.
        if (xkb.any.device == static_cast<unsigned int>(m_keyboard->deviceId())) {
            m_keyboard->reload();
            readRepeatSettings();
        }
        break;
    case XkbControlsNotify:
        readRepeatSettings();
        break;
    default:
        break;
    }
}

void X11Session::handleRawEvent(int type, const void* data)
{
    if (type == XI_HierarchyChanged) {
        // Device ids may be reused for other devices.
        m_xtestDevices.clear();
        return;
    }
    const auto* raw = static_cast<const XIRawEvent*>(data);
    switch (type) {
    case XI_RawKeyPress:
        keyPress(static_cast<std::uint32_t>(raw->detail), raw->serial, raw->sourceid);
        break;
    case XI_RawKeyRelease:
        keyRelease(static_cast<std::uint32_t>(raw->detail), raw->serial, raw->sourceid);
        break;
    case XI_RawButtonPress:
        buttonPress(raw->detail);
        break;
    default:
        break;
    }
}

void X11Session::keyPress(std::uint32_t keycode, unsigned long serial, int sourceId)
{
    if (!m_keyboard) {
        return;
    }
    if (isXTestDevice(sourceId)) {
        if (const auto marker = m_log.take(serial, keycode, true)) {
            // Our own key: the application's compose state ends with it, and ours too.
            m_keyboard->resetCompose();
            const std::uint32_t keysym = m_keyboard->keysym(keycode);
            if (!KeyboardLayout::isModifierKeysym(keysym)) {
                InputEvent event;
                event.key = keyForKeysym(keysym);
                event.sourceUserData = *marker;
                if (*marker == kRetypedUserData) {
                    event.modifiers = m_held.modifiers();
                    event.text = utf16(m_keyboard->type(keycode));
                }
                deliver(event);
            }
            return;
        }
    }
    m_held.press(keycode, roleOf(keycode));
    const std::uint32_t keysym = m_keyboard->keysym(keycode);
    if (KeyboardLayout::isModifierKeysym(keysym)) {
        return;
    }
    // Without a focus window to watch, only asking tells of another client's grab.
    if (m_trackedFocus == 0) {
        trackFocus();
    }
    if ((ownWindowFocused && ownWindowFocused()) || (m_trackedFocus == 0 && foreignKeyboardGrab())) {
        // Typed into another client's grab, or into our own window: not text to expand.
        m_keyboard->resetCompose();
        m_repeatTimer->stop();
        InputEvent lost;
        lost.type = EventType::textContextLost;
        deliver(lost);
        return;
    }
    InputEvent event;
    event.modifiers = m_held.modifiers();
    event.key = keyForKeysym(keysym);
    event.text = utf16(m_keyboard->type(keycode));
    if (m_autoRepeat && m_keyboard->repeats(keycode)) {
        // One timer for a run of keys, not one per key: it looks at the latest when it fires.
        m_repeatKey = keycode;
        m_repeatPressedAt = std::chrono::steady_clock::now();
        if (!m_repeatTimer->isActive()) {
            m_repeatTimer->start(m_repeatDelayMilliseconds);
        }
    }
    observe(event, keycode, serial);
    deliver(event);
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
    if (onUserKeyRelease) {
        onUserKeyRelease(keycode);
    }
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
    observe(event, 0, 0);
    deliver(event);
}

void X11Session::repeatDelayPassed()
{
    if (m_repeatKey == 0) {
        return;
    }
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            m_repeatPressedAt);
    if (held.count() < m_repeatDelayMilliseconds) {
        m_repeatTimer->start(m_repeatDelayMilliseconds - static_cast<int>(held.count()));
        return;
    }
    // The application now receives repeated characters that no raw event reports.
    if (m_held.isHeld(m_repeatKey)) {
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
    scheduleDrain();
    return xtest;
}

HeldKeys::Role X11Session::roleOf(std::uint32_t keycode) const
{
    if (!m_keyboard) {
        return HeldKeys::Role::none;
    }
    switch (m_keyboard->baseKeysym(keycode)) {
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

void X11Session::observe(const InputEvent& event, std::uint32_t keycode, unsigned long serial)
{
    // The serial is the last request the server had taken when it made the event.
    const bool held =
        keycode != 0 &&
        ((m_holdSerial != 0 && serial >= m_holdSerial &&
          (m_releaseSerial == 0 || serial < m_releaseSerial)) ||
         (m_earlierHoldSerial != 0 && serial >= m_earlierHoldSerial && serial < m_earlierReleaseSerial));
    if (onUserInput) {
        onUserInput(event, keycode, held);
    }
}

void X11Session::deliver(const InputEvent& event)
{
    if (m_receiver) {
        m_receiver(event);
    }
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
    scheduleDrain();
    return found.value_or(WindowClass{});
}

} // namespace wf
