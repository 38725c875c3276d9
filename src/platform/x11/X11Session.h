#pragma once

#include "platform/InputEvent.h"
#include "platform/x11/HeldKeys.h"
#include "platform/x11/InjectionLog.h"
#include "platform/x11/KeyTextCache.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

struct _XDisplay;
struct xcb_connection_t;
class QObject;

namespace wf {

class KeyboardLayout;

// The WM_CLASS of a window.
struct WindowClass {
    std::string instanceName;
    std::string className;
};

// The program's own connection to the X server: it reads the raw input events and injects
// key events, so the echoes of its own injections can be recognised by their serials. A thread
// of its own reads and decodes the events; the main thread gets those a prefilter passes and those
// its own hooks need, in order.
class X11Session {
public:
    using Receiver = std::function<void(const InputEvent&)>;
    // On the reading thread, for each event the receiver would get: true when it must.
    using Prefilter = std::function<bool(const InputEvent&)>;
    // Key releases are read for this long after the last key we faked or asked about.
    static constexpr double kReleaseWatchSeconds = 2.0;
    // Keys we type again for the user carry this: their echoes count as the user's typing.
    static constexpr std::int64_t kRetypedUserData = 0;

    // What keeps the program from using the X display, as a message for the user; none when
    // a display can be opened.
    static std::optional<std::string> displayProblem();
    // None without a display. Needs a Qt application object.
    static std::unique_ptr<X11Session> open();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // The server offers XInput 2.2 raw events, XTEST and the keyboard extension.
    bool hasInputExtensions() const;

    // Selects the raw key and button events of every master device on the root window. The
    // receiver gets each one from then on, on the main thread; false when the server cannot
    // deliver them.
    bool startListening(Receiver receiver);
    void stopListening();
    // From then on the receiver gets only the events the prefilter passes; after each delivery
    // that leaves nothing waiting, caughtUp runs on the main thread while no event is prefiltered.
    void setPrefilter(Prefilter prefilter, std::function<void()> caughtUp);

    // True while another client holds the keyboard (a screen locker, a password prompt, an
    // open menu): typing goes to that client, not to the focused window. One round trip.
    bool foreignKeyboardGrab();
    // Fakes one key event through XTEST and records it, so its echo carries the marker. The server
    // holds a delayed event back that long, and everything we send after it.
    void fakeKey(std::uint32_t keycode, bool press, std::int64_t sourceUserData,
                 unsigned long delayMilliseconds = 0);
    // Sends what is buffered, as one batch, and reads what has come in.
    void flush();
    // One round trip: every event the server made before now has been handled on return.
    void sync();

    // Takes the user's keys typed into `window` (the focused one) from now on, in the same batch as
    // the requests made before, without a round trip: they come to us instead, in the raw event
    // stream as ever, marked as held. Only a key pressed meanwhile takes the keyboard, so the window
    // sees no focus change while nobody types. Without a window, the whole keyboard is held.
    void holdKeys(unsigned long window);
    // After a round trip: another client's key grab on the window kept holdKeys from holding them.
    bool keysHoldRefused() const;
    // Holds the keys from now on: the window's, or the whole keyboard where another client's key
    // grab refused those.
    void resumeHold();
    // Lets the hold of holdKeys make way for the keys that `send` fakes, and takes it up again right
    // behind them: the window's keys, or the whole keyboard where those were refused. What was held
    // stays held for releaseKeyboard. Sent at once.
    void sendPastHold(const std::function<void()>& send);
    // Gives the keyboard back and types the keys held meanwhile into the focused window, as one batch;
    // those that went elsewhere are left out.
    void releaseKeyboard(const std::vector<std::uint32_t>& retype, std::int64_t sourceUserData);

    // The window with the keyboard focus; 0 when there is none or the focus follows the pointer.
    unsigned long focusedWindow();
    // The window is a dialog (WM_TRANSIENT_FOR) of `owner` or of a window that holds it.
    bool isTransientFor(unsigned long window, unsigned long owner);

    WindowClass focusedWindowClass();
    // For the main thread: the layout and state as the latest events have told them.
    KeyboardLayout* keyboard();
    // What the user holds now. Releases are watched from the first call on, for a while.
    HeldKeys heldKeys();

    // Called with each key the user releases.
    std::function<void(std::uint32_t keycode)> onUserKeyRelease;
    // Called with each key the user presses (but modifiers) and each button press, before the
    // receiver: its keycode (0 for a button) and whether it came while we held the keyboard.
    std::function<void(const InputEvent& event, std::uint32_t keycode, bool held)> onUserInput;
    // True while one of the program's own windows has the keyboard focus: what is typed there
    // (an abbreviation in the editor, say) is the user's text, never something to expand. Asked
    // on the main thread as each key reaches it.
    std::function<bool()> ownWindowFocused;

private:
    // One decoded event for the main thread's hooks and receiver.
    struct Delivery {
        InputEvent event;
        std::uint32_t keycode = 0;
        bool held = false;
        // A key the user typed, to be told apart from the typing into our own windows.
        bool typed = false;
        bool observed = false;
        bool received = false;
        bool released = false;
    };
    using Clock = std::chrono::steady_clock;

    explicit X11Session(_XDisplay* display);
    void queryExtensions();
    void readRepeatSettings();
    void selectRawEvents();
    void watchReleases();
    void stopWatchingReleases();
    bool keyIsDown(std::uint32_t keycode);
    void wakeReader();
    void read();
    void readEvents();
    void armTimer(Clock::time_point at);
    void timerFired();
    static Clock::duration releaseWatch();
    // For the main thread, which is woken for it.
    void queue(Delivery delivery);
    void fakeKeyLocked(std::uint32_t keycode, bool press, std::int64_t sourceUserData,
                       unsigned long delayMilliseconds = 0);
    bool probeForeignGrab();
    unsigned long queryFocus();
    void deliverPending();
    void dispatch(const Delivery& delivery);
    // The fixed part of an XInput 2 raw event as it comes over the wire.
    struct RawEvent {
        std::uint8_t type;
        std::uint8_t extension;
        std::uint16_t sequence;
        std::uint32_t length;
        std::uint16_t evtype;
        std::uint16_t deviceid;
        std::uint32_t time;
        std::uint32_t detail;
        std::uint16_t sourceid;
    };

    // An event as xcb gives it: the wire's 32 bytes, then the full sequence number.
    struct WireEvent {
        std::uint8_t responseType;
        std::uint8_t bytes[31];
        std::uint32_t fullSequence;
    };

    void handle(const WireEvent& event);
    unsigned long fullSerial(std::uint32_t sequence) const;
    void handleKeyboardEvent(const WireEvent& event);
    // What was typed no longer ends at a caret we know: compose, repeat check and buffer start over.
    void loseTypingContext();
    void handleFocusEvent();
    void resetCompose();
    // The key's text through the compose table, keeping track of whether a sequence is under way.
    std::u16string typeText(std::uint32_t keycode);
    void trackFocus();
    void pauseHold();
    // Takes the keyboard for a moment, in the same batch as the requests made before: the user's
    // keys come to us instead of the focused window, in the raw event stream as ever, marked as
    // held. False when another client has it.
    bool holdKeyboard();
    // Under m_mutex and the display lock.
    void ungrabLocked();
    // Under m_mutex.
    void grabWindowKeysLocked();
    bool keysHoldRefusedLocked() const;
    void handleRawEvent(const RawEvent& raw, unsigned long serial);
    void keyPress(std::uint32_t keycode, unsigned long serial, int sourceId, std::uint32_t time);
    void keyRelease(std::uint32_t keycode, unsigned long serial, int sourceId);
    void buttonPress(int button);
    void repeatDelayPassed(Clock::time_point now);
    bool isXTestDevice(int deviceId);
    HeldKeys::Role roleOf(std::uint32_t keycode) const;
    void deliver(const InputEvent& event);
    void observeAndDeliver(InputEvent event, std::uint32_t keycode, unsigned long serial, bool typed);
    ModifierSet userModifiers() const;
    std::optional<WindowClass> classOf(unsigned long window);
    // 0 when the window is gone.
    unsigned long parentOf(unsigned long window);

    _XDisplay* m_display;
    xcb_connection_t* m_connection;
    // Guards everything below that the reading thread touches; taken before Xlib's own lock.
    mutable std::mutex m_mutex;
    unsigned long m_root = 0;
    unsigned long m_probeWindow = 0;
    unsigned long m_holdWindow = 0;
    bool m_holding = false;
    // Keys the server took from the hold's request up to the release's were held.
    unsigned long m_holdSerial = 0;
    unsigned long m_releaseSerial = 0;
    // The window whose keys we hold; 0 while the whole keyboard is held or nothing.
    unsigned long m_keysHeldOn = 0;
    unsigned long m_keysHoldSerial = 0;
    unsigned long m_keysHoldWindow = 0;
    // The last window whose keys another client's grab kept us from holding.
    unsigned long m_keysRefusedOn = 0;
    // Keys that came to us while we held them, not to the application.
    std::vector<std::uint32_t> m_cameToUs;
    // The holds of this expansion that pauseHold ended, as first and past-last serials: their keys
    // are held too.
    std::vector<std::pair<unsigned long, unsigned long>> m_pausedHolds;
    // The serial of the latest request we keep a record of.
    unsigned long m_latestSerial = 0;
    // The focus window whose focus changes (another client's grab among them) we are told of;
    // 0 when there is none to watch, and every key asks the server about grabs instead.
    unsigned long m_trackedFocus = 0;

    int m_xiOpcode = -1;
    bool m_hasXi22 = false;
    bool m_hasXTest = false;
    int m_xkbEventBase = -1;
    bool m_listening = false;
    unsigned long m_xtestDeviceAtom = 0;
    unsigned long m_activeWindowAtom = 0;
    std::unordered_map<int, bool> m_xtestDevices;
    // The reading thread's keyboard, which types the keys; the main thread has a copy of its own.
    std::unique_ptr<KeyboardLayout> m_decoder;
    struct KeyboardMask {
        std::uint32_t base;
        std::uint32_t latched;
        std::uint32_t locked;
        std::int32_t baseGroup;
        std::int32_t latchedGroup;
        std::int32_t lockedGroup;
    };
    // What the main thread's copy has still to take in.
    std::optional<KeyboardMask> m_keyboardMask;
    bool m_keyboardReload = false;
    std::unique_ptr<KeyboardLayout> m_keyboard;
    KeyTextCache m_keyTexts;
    // No compose sequence is under way: what m_keyTexts holds is what the keys type now.
    bool m_composeIdle = true;
    InjectionLog m_log;
    // Exact only while releases are watched; the modifiers come from the server's state otherwise.
    HeldKeys m_held;
    bool m_watchingReleases = false;
    // The serial of the look at the keyboard that began the watch: a press the server made before
    // it is in that look already, and its release may have gone unseen.
    unsigned long m_heldSinceSerial = 0;
    Clock::time_point m_watchReleasesUntil;
    // Keys we pressed and have not released: their user's release is for the main thread.
    std::set<std::uint32_t> m_fakedDown;
    // The modifiers of the held keys as the server's keyboard state tells them.
    unsigned int m_baseModifiers = 0;
    bool m_receiving = false;
    Prefilter m_prefilter;
    std::deque<Delivery> m_pending;
    bool m_deliveryPosted = false;
    // Main thread only.
    Receiver m_receiver;
    std::function<void()> m_caughtUp;
    int m_deliveryDepth = 0;
    std::unique_ptr<QObject> m_context;
    // The key that may be repeating, 0 for none, and the server's time when it went down.
    std::uint32_t m_repeatKey = 0;
    std::uint32_t m_repeatPressedTime = 0;
    // When to look at it again, and when that look was set, here and in the server's time.
    std::optional<Clock::time_point> m_repeatCheckAt;
    Clock::time_point m_repeatArmedAt;
    std::uint32_t m_repeatArmedTime = 0;
    // When the timer goes off next; none while it is not set.
    std::optional<Clock::time_point> m_timerDue;
    int m_repeatDelayMilliseconds = 0;
    bool m_autoRepeat = false;
    int m_wakeFd = -1;
    int m_timerFd = -1;
    std::atomic<bool> m_stopping = false;
    std::thread m_reader;
};

} // namespace wf
