#pragma once

#include "platform/InputEvent.h"
#include "platform/x11/HeldKeys.h"
#include "platform/x11/InjectionLog.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct _XDisplay;
union _XEvent;
class QObject;
class QSocketNotifier;
class QTimer;

namespace wf {

class KeyboardLayout;

// The WM_CLASS of a window.
struct WindowClass {
    std::string instanceName;
    std::string className;
};

// The program's own connection to the X server: it reads the raw input events and injects
// key events, so the echoes of its own injections can be recognised by their serials. Read on
// the main thread through the Qt event loop.
class X11Session {
public:
    using Receiver = std::function<void(const InputEvent&)>;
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
    // receiver gets each one from then on; false when the server cannot deliver them.
    bool startListening(Receiver receiver);
    void stopListening();

    // True while another client holds the keyboard (a screen locker, a password prompt, an
    // open menu): typing goes to that client, not to the focused window. One round trip.
    bool foreignKeyboardGrab();
    // Fakes one key event through XTEST and records it, so its echo carries the marker. The server
    // holds a delayed event back that long, and everything we send after it.
    void fakeKey(std::uint32_t keycode, bool press, std::int64_t sourceUserData, unsigned long delayMilliseconds = 0);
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
    // Lets the keys go for our own, in the same batch: what was held stays held for releaseKeyboard.
    void pauseHold();
    // Takes the keyboard for a moment, in the same batch as the requests made before: the user's
    // keys come to us instead of the focused window, in the raw event stream as ever, marked as
    // held. False when another client has it.
    bool holdKeyboard();
    // Gives the keyboard back and types the keys held meanwhile into the focused window, as one batch;
    // those that went elsewhere are left out.
    void releaseKeyboard(const std::vector<std::uint32_t>& retype, std::int64_t sourceUserData);

    // The window with the keyboard focus; 0 when there is none or the focus follows the pointer.
    unsigned long focusedWindow();
    // The window is a dialog (WM_TRANSIENT_FOR) of `owner` or of a window that holds it.
    bool isTransientFor(unsigned long window, unsigned long owner);

    WindowClass focusedWindowClass();
    KeyboardLayout* keyboard() const { return m_keyboard.get(); }
    const HeldKeys& heldKeys() const { return m_held; }

    // Called with each key the user releases.
    std::function<void(std::uint32_t keycode)> onUserKeyRelease;
    // Called with each key the user presses (but modifiers) and each button press, before the
    // receiver: its keycode (0 for a button) and whether it came while we held the keyboard.
    std::function<void(const InputEvent& event, std::uint32_t keycode, bool held)> onUserInput;
    // True while one of the program's own windows has the keyboard focus: what is typed there
    // (an abbreviation in the editor, say) is the user's text, never something to expand.
    std::function<bool()> ownWindowFocused;

private:
    explicit X11Session(_XDisplay* display);
    void queryExtensions();
    void readRepeatSettings();
    void seedHeldKeys();
    void scheduleDrain();
    void drain();
    void handle(_XEvent& event);
    void handleKeyboardEvent(_XEvent& event);
    void handleFocusEvent();
    void trackFocus();
    void handleRawEvent(int type, const void* data);
    void ungrab();
    void keyPress(std::uint32_t keycode, unsigned long serial, int sourceId);
    void keyRelease(std::uint32_t keycode, unsigned long serial, int sourceId);
    void buttonPress(int button);
    void repeatDelayPassed();
    bool isXTestDevice(int deviceId);
    HeldKeys::Role roleOf(std::uint32_t keycode) const;
    void deliver(const InputEvent& event);
    void observe(const InputEvent& event, std::uint32_t keycode, unsigned long serial);
    std::optional<WindowClass> classOf(unsigned long window);
    // 0 when the window is gone.
    unsigned long parentOf(unsigned long window);

    _XDisplay* m_display;
    unsigned long m_root = 0;
    unsigned long m_probeWindow = 0;
    unsigned long m_holdWindow = 0;
    bool m_holding = false;
    // The window whose keys we hold; 0 while the whole keyboard is held or nothing.
    unsigned long m_keysHeldOn = 0;
    unsigned long m_keysHoldSerial = 0;
    unsigned long m_keysHoldWindow = 0;
    // The last window whose keys another client's grab kept us from holding.
    unsigned long m_keysRefusedOn = 0;
    // Keys that came to us while we held them, not to the application.
    std::vector<std::uint32_t> m_cameToUs;
    // Keys the server took from the hold's request up to the release's were held.
    unsigned long m_holdSerial = 0;
    unsigned long m_releaseSerial = 0;
    // The hold before pauseHold, whose keys are held too.
    unsigned long m_earlierHoldSerial = 0;
    unsigned long m_earlierReleaseSerial = 0;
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
    std::unique_ptr<KeyboardLayout> m_keyboard;
    InjectionLog m_log;
    HeldKeys m_held;
    Receiver m_receiver;
    bool m_drainQueued = false;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_repeatTimer;
    // The key that may be repeating, 0 for none, and when it went down.
    std::uint32_t m_repeatKey = 0;
    std::chrono::steady_clock::time_point m_repeatPressedAt;
    int m_repeatDelayMilliseconds = 0;
    bool m_autoRepeat = false;
};

} // namespace wf
