/*
 * Turns a portable shortcut text into a keycode and a modifier mask, grabs that on the root window
 * and calls onActivated when the key is pressed. A socket notifier on the X connection starts
 * drain(), which hands each queued event to handle(). m_held is the grab in force; m_keysym stays
 * beside it so that the key can be found again when the keyboard mapping changes.
 */
#include "platform/x11/X11GlobalShortcut.h"

#include "model/KeyChord.h"

#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <variant>

// Xlib last: its macros (Bool, Status, None, KeyPress...) would break the Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace wf {

namespace {

constexpr unsigned long kUnicodeKeysymBase = 0x01000000;

bool g_grabRefused = false;

// Xlib passes its error handler no context of ours, hence the flag at file scope. BadAccess is the
// server's answer when another client holds the same grab; other errors are swallowed here, where
// Xlib's default handler would end the process.
int noteGrabRefusal(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess) {
        g_grabRefused = true;
    }
    return 0;
}

std::string quoted(const std::string& text)
{
    return "\u201C" + text + "\u201D";
}

// The map has eight rows, one per modifier, each max_keypermod keycodes wide, and the row number
// gives the bit: a Num Lock key found in row 4 yields 1 << 4, which is Mod2Mask. The result is 0
// when the layout lacks the key or no modifier is bound to it.
unsigned int maskOfKeysym(Display* display, KeySym keysym)
{
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) {
        return 0;
    }
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned int mask = 0;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == keycode) {
                mask = 1U << modifier;
                break;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

std::unique_ptr<X11GlobalShortcut> X11GlobalShortcut::open()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<X11GlobalShortcut>(new X11GlobalShortcut(display));
}

X11GlobalShortcut::X11GlobalShortcut(Display* display)
    : m_display(display), m_root(DefaultRootWindow(display))
{
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { drain(); });
}

X11GlobalShortcut::~X11GlobalShortcut()
{
    // The notifier watches the connection's descriptor, so it has to go before the connection is
    // closed.
    m_notifier.reset();
    XCloseDisplay(m_display);
}

std::optional<PlatformError> X11GlobalShortcut::parse(const std::string& portableText, unsigned long& keysym,
                                                      unsigned int& modifiers) const
{
    auto parsed = KeyChord::parse(portableText);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        return PlatformError{*problem};
    }
    const KeyChord& chord = std::get<KeyChord>(parsed);
    modifiers = ((chord.modifiers & KeyChord::kControl) != 0 ? ControlMask : 0) |
                ((chord.modifiers & KeyChord::kAlt) != 0 ? Mod1Mask : 0) |
                ((chord.modifiers & KeyChord::kShift) != 0 ? ShiftMask : 0) |
                ((chord.modifiers & KeyChord::kSuper) != 0 ? Mod4Mask : 0);
    if (!chord.keysymName.empty()) {
        keysym = XStringToKeysym(chord.keysymName.c_str());
    } else {
        const char32_t c = chord.character;
        // Latin-1 keysyms are their characters; the rest of Unicode sits above a fixed base.
        const bool latin1 = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF);
        // For example, U+00E9 stays 0xE9, while U+20AC becomes 0x010020AC.
        keysym = latin1 ? c : kUnicodeKeysymBase + c;
    }
    return std::nullopt;
}

// A passive grab matches the modifier state exactly, so each subset of the lock bits needs a grab
// of its own. With Caps Lock at 0x2, Num Lock at 0x10 and no Scroll Lock bit, the list grows from
// {0} to {0, 0x2} to {0, 0x2, 0x10, 0x12}.
std::vector<unsigned int> X11GlobalShortcut::lockCombinations() const
{
    const std::array<unsigned int, 3> locks = {LockMask, maskOfKeysym(m_display, XK_Num_Lock),
                                               maskOfKeysym(m_display, XK_Scroll_Lock)};
    std::vector<unsigned int> combinations = {0};
    for (const unsigned int lock : locks) {
        if (lock == 0) {
            continue;
        }
        // The size is taken before the loop, since the loop itself appends to the vector.
        const std::size_t count = combinations.size();
        for (std::size_t i = 0; i < count; ++i) {
            combinations.push_back(combinations[i] | lock);
        }
    }
    return combinations;
}

bool X11GlobalShortcut::grab(const Combination& combination)
{
    // Errors of earlier requests still reach the previous handler this way and are not taken for a
    // refusal.
    XSync(m_display, False);
    g_grabRefused = false;
    const auto previous = XSetErrorHandler(noteGrabRefusal);
    for (const unsigned int locks : lockCombinations()) {
        XGrabKey(m_display, static_cast<int>(combination.keycode), combination.modifiers | locks, m_root,
                 False, GrabModeAsync, GrabModeAsync);
    }
    // XGrabKey is only queued and its errors come back later: the round trip brings them in while
    // our handler is still installed.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    if (g_grabRefused) {
        // Some of the lock combinations may have been granted before another was refused; those
        // are released again.
        ungrab(combination);
        return false;
    }
    return true;
}

void X11GlobalShortcut::ungrab(const Combination& combination)
{
    for (const unsigned int locks : lockCombinations()) {
        XUngrabKey(m_display, static_cast<int>(combination.keycode), combination.modifiers | locks, m_root);
    }
    XSync(m_display, False);
}

std::optional<PlatformError> X11GlobalShortcut::setShortcut(const std::string& portableText)
{
    // Stays empty for an empty text, which releases the old grab and sets no new one.
    std::optional<Combination> wanted;
    unsigned long keysym = NoSymbol;
    if (!portableText.empty()) {
        unsigned int modifiers = 0;
        if (auto problem = parse(portableText, keysym, modifiers)) {
            return problem;
        }
        const KeyCode keycode = XKeysymToKeycode(m_display, keysym);
        if (keycode == 0) {
            return PlatformError{"No key of your keyboard layout types the key of the shortcut " +
                                 quoted(portableText) + ". Choose another in Preferences\u2026"};
        }
        wanted = Combination{keycode, modifiers};
    }
    if (m_held) {
        ungrab(*m_held);
    }
    if (wanted && !grab(*wanted)) {
        // The old shortcut is taken back when the new one is refused. m_text and m_keysym have not
        // been changed yet, so they still describe it.
        if (m_held && !grab(*m_held)) {
            m_held.reset();
        }
        drain();
        return PlatformError{"The shortcut " + quoted(portableText) +
                             " is already taken by another program. Choose another in Preferences\u2026"};
    }
    m_held = wanted;
    m_text = portableText;
    m_keysym = keysym;
    // The XSync calls may have moved events from the socket into Xlib's queue, where the notifier
    // does not see them.
    drain();
    return std::nullopt;
}

void X11GlobalShortcut::drain()
{
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        handle(event);
    }
}

void X11GlobalShortcut::handle(XEvent& event)
{
    if (event.type == MappingNotify) {
        // Renews Xlib's cached tables; the keycode lookup below would otherwise answer from the
        // old layout.
        XRefreshKeyboardMapping(&event.xmapping);
        // The key may sit elsewhere in the new layout.
        if (m_held && event.xmapping.request != MappingPointer) {
            ungrab(*m_held);
            const KeyCode keycode = XKeysymToKeycode(m_display, m_keysym);
            const Combination moved{keycode, m_held->modifiers};
            m_held.reset();
            if (keycode != 0 && grab(moved)) {
                m_held = moved;
            }
        }
        return;
    }
    // While the grabbed key is down the server reports other keys here too, so the keycode is
    // checked. The modifiers are not compared, as the state may carry lock bits.
    if (event.type == KeyPress && m_held && event.xkey.keycode == m_held->keycode && onActivated) {
        onActivated();
    }
}

} // namespace wf
