// The X11 input services against a real X server: what the tap reports for keys typed by
// another client (xdotool, as a user's keyboard would), how the echoes of our own injections are
// told apart, and what the focused window receives from the poster.
#include "EventPump.h"
#include "KeyBurst.h"
#include "platform/InputEvent.h"
#include "platform/x11/KeyboardLayout.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11ExpansionSchedule.h"
#include "platform/x11/X11PasteChordSource.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XTestKeyPoster.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace wf {
namespace {

// Sends keys and clicks through a real X server and checks both directions: what the tap hands to
// its callback, and what a focused window receives from the poster. InputTest opens a session, a
// tap and a poster for each test; xdotool plays the user and KeyLogger is the receiving window.
// The tap's callback fills m_events, so a test sends its keys, pumps the Qt loop until an expected
// event or line is there, and then compares. The last tests add the expansion schedule, under
// another client's grab and with keys typed before the erasing.
constexpr std::int64_t kMarker = 0x5772656E666F6C64;
// textContextLost is not in this mask, yet the tap reports it: the grab test waits for one in
// m_events.
constexpr std::uint64_t kAllEvents =
    eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::leftMouseDown) |
    eventMaskBit(EventType::rightMouseDown) | eventMaskBit(EventType::otherMouseDown);

using test::pumpUntil;
using test::xdotool;

// key_logger.py: a focused window (or a grab) that prints the key events it receives.
class KeyLogger {
public:
    // Waits up to 10 seconds for the script's first line and then drops it, so that lines() holds
    // key events only. The checks are EXPECT because gtest's ASSERT returns from the function,
    // which a constructor does not allow.
    explicit KeyLogger(const QStringList& arguments)
    {
        m_process.start("/usr/bin/python3", QStringList{WF_KEY_LOGGER} + arguments);
        EXPECT_TRUE(pumpUntil([this] { return !lines().empty(); }, 10000)) << "the key logger did not start";
        EXPECT_EQ(m_lines.front(), "ready");
        m_lines.clear();
    }
    ~KeyLogger() { stop(); }

    // May run twice: the destructor calls it again after a test has stopped the logger itself, and
    // the state check then skips the kill.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // "press KEYSYM STATE" and "release KEYSYM STATE", in order.
    const std::vector<std::string>& lines()
    {
        // Takes whole lines only, so one still being written waits for the next call. Earlier
        // lines stay in m_lines.
        while (m_process.canReadLine()) {
            m_lines.push_back(m_process.readLine().trimmed().toStdString());
        }
        return m_lines;
    }

    // Searches everything received so far, so a line that came before the call counts too. Gives
    // up after pumpUntil's default of 5 seconds.
    bool waitFor(const std::string& line)
    {
        return pumpUntil([&] {
            for (const auto& seen : lines()) {
                if (seen == line) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    QProcess m_process;
    std::vector<std::string> m_lines;
};

class InputTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_session = X11Session::open();
        ASSERT_TRUE(m_session);
        ASSERT_TRUE(m_session->hasInputExtensions()) << "Xvfb offers XInput 2.2 and XTEST";
        m_taps = std::make_unique<X11EventTapFactory>(m_session.get());
        m_tap = m_taps->createTap(kAllEvents, [this](const InputEvent& event) { m_events.push_back(event); });
        ASSERT_TRUE(m_tap);
        m_poster = std::make_unique<XTestKeyPoster>(*m_session);
    }

    // Posts the down and the up with the same modifiers and marker, then flushes once for both.
    // The tap reports the marker back as sourceUserData.
    void press(Key key, ModifierSet modifiers)
    {
        EXPECT_TRUE(m_poster->postKey(key, true, modifiers, kMarker));
        EXPECT_TRUE(m_poster->postKey(key, false, modifiers, kMarker));
        m_poster->flush();
    }

    // Types the keys and then "z", and gives what the tap reported before the z.
    std::vector<InputEvent> eventsOf(const QStringList& keys)
    {
        // A z left from an earlier call would end the wait below at once, before the new keys
        // arrive.
        m_events.clear();
        xdotool(QStringList{"key"} + keys + QStringList{"z"});
        const bool seen = pumpUntil([this] {
            return !m_events.empty() && m_events.back().type == EventType::keyDown &&
                   m_events.back().text == u"z";
        });
        EXPECT_TRUE(seen) << "the closing z never arrived";
        if (!seen) {
            return m_events;
        }
        // Drops the closing z: for "a" the tap reports a and z, and only a is returned. Modifiers
        // alone give an empty list.
        return std::vector<InputEvent>(m_events.begin(), m_events.end() - 1);
    }

    // keycode's first level shows when the session has the new layout.
    void setLayout(const QStringList& arguments, std::uint32_t keycode, std::uint32_t keysym)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(QProcess::execute("setxkbmap", arguments), 0);
        // That setxkbmap has ended does not mean that the session knows the layout yet, so this
        // waits for a key that differs in the new one.
        ASSERT_TRUE(pumpUntil([&] { return m_session->keyboard()->baseKeysym(keycode) == keysym; }))
            << "the new layout never reached the keyboard state";
    }

    // Declared before the factory, the tap and the poster, and so destroyed after them: the
    // factory holds a pointer to the session and the poster was built on a reference to it.
    std::unique_ptr<X11Session> m_session;
    std::unique_ptr<X11EventTapFactory> m_taps;
    std::unique_ptr<EventTap> m_tap;
    std::unique_ptr<XTestKeyPoster> m_poster;
    std::vector<InputEvent> m_events;
};

struct KeyCase {
    const char* keys;
    Key key;
    ModifierSet modifiers;
    const char16_t* text; // nullptr: not checked
};

// Alt and Super both count as Modifier::command, while Control stays control. The keypad's Enter
// is a key of its own, but its arrows give the same Key as the ordinary ones.
TEST_F(InputTest, KeysArriveWithTheirCodeTextAndFlags)
{
    const KeyCase cases[] = {
        {"a", Key::other, {}, u"a"},
        {"shift+b", Key::other, Modifier::shift, u"B"},
        {"ctrl+c", Key::other, Modifier::control, nullptr},
        {"alt+x", Key::other, Modifier::command, nullptr},
        {"super+x", Key::other, Modifier::command, nullptr},
        {"space", Key::space, {}, u" "},
        {"Return", Key::returnKey, {}, nullptr},
        {"KP_Enter", Key::keypadEnter, {}, nullptr},
        {"Tab", Key::tab, {}, nullptr},
        {"Escape", Key::escape, {}, nullptr},
        {"BackSpace", Key::backspace, {}, nullptr},
        {"Delete", Key::forwardDelete, {}, nullptr},
        {"Home", Key::home, {}, nullptr},
        {"End", Key::end, {}, nullptr},
        {"Prior", Key::pageUp, {}, nullptr},
        {"Next", Key::pageDown, {}, nullptr},
        {"Left", Key::leftArrow, {}, nullptr},
        {"KP_Left", Key::leftArrow, {}, nullptr},
        {"Right", Key::rightArrow, {}, nullptr},
        {"Up", Key::upArrow, {}, nullptr},
        {"KP_Down", Key::downArrow, {}, nullptr},
    };
    for (const KeyCase& key : cases) {
        SCOPED_TRACE(key.keys);
        const auto events = eventsOf({key.keys});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EventType::keyDown);
        EXPECT_EQ(events[0].key, key.key);
        EXPECT_EQ(events[0].modifiers, key.modifiers);
        // Zero marks a key that is not ours; our own carry kMarker.
        EXPECT_EQ(events[0].sourceUserData, 0);
        if (key.text != nullptr) {
            EXPECT_EQ(events[0].text, key.text);
        }
    }
    // A modifier on its own is no key-down.
    EXPECT_TRUE(eventsOf({"Shift_L", "Control_L", "Alt_L", "Super_L"}).empty());
}

// Mixes 40 keys of ours with 30 of xdotool's and counts them by marker. They are all BackSpace, so
// only the marker can tell them apart: one foreign key taken for ours would give 41 and 29.
TEST_F(InputTest, OwnKeysCarryTheMarkerAndOtherProgramsKeysCountAsTyping)
{
    // xdotool fakes its keys through the same XTEST device while we post ours.
    constexpr int kOurs = 40;
    constexpr int kTheirs = 30;
    QStringList theirs{"key", "--delay", "1"};
    for (int i = 0; i < kTheirs; ++i) {
        theirs << "BackSpace";
    }
    QProcess other;
    other.start("xdotool", theirs);
    // The pauses spread our presses over at least 12 ms (40 times 300 microseconds), so that they
    // can fall between xdotool's. The loop runs in between to let the tap keep up.
    for (int i = 0; i < kOurs; ++i) {
        press(Key::backspace, {});
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_TRUE(other.waitForFinished());
    int marked = 0;
    int unmarked = 0;
    ASSERT_TRUE(pumpUntil([&] { return m_events.size() >= kOurs + kTheirs; }));
    // A condition that never holds makes this a plain wait of 100 ms, in which a surplus event
    // would still arrive and upset the counts.
    pumpUntil([] { return false; }, 100);
    for (const auto& event : m_events) {
        EXPECT_EQ(event.key, Key::backspace);
        (event.sourceUserData == kMarker ? marked : unmarked) += 1;
    }
    EXPECT_EQ(marked, kOurs);
    EXPECT_EQ(unmarked, kTheirs);
}

TEST_F(InputTest, KeysLetGoBeforeTheReleaseWatchBeganCountAsLetGo)
{
    // The server makes the whole burst before the session, woken by its first key, starts
    // watching releases: every release in it goes unseen, and the keyboard's state tells.
    test::typeInOneBurst({"a", "ctrl+b", "shift+c", "alt+e", "super+f", "x"});
    ASSERT_TRUE(pumpUntil([this] { return !m_events.empty() && m_events.back().text == u"x"; }));
    // Past the repeat delay: a key still thought down would now be repeating.
    pumpUntil([] { return false; }, 1000);
    EXPECT_TRUE(std::none_of(m_events.begin(), m_events.end(), [](const InputEvent& event) {
        return event.type == EventType::textContextLost;
    }));
    // A Control, Alt, Super or Shift still thought down from the burst would show here as a
    // modifier or a capital D.
    const auto later = eventsOf({"d"});
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].modifiers, ModifierSet{});
    EXPECT_EQ(later[0].text, u"d");
}

// Buttons 4 to 7 are the wheel's steps and must give nothing. They are sent before the real
// buttons 1, 3 and 2, which have to arrive in that order as left, right and other.
TEST_F(InputTest, WheelStepsAreNoButtonPresses)
{
    xdotool(
        {"click", "4", "click", "5", "click", "6", "click", "7", "click", "1", "click", "3", "click", "2"});
    ASSERT_TRUE(pumpUntil([this] { return m_events.size() >= 3; }));
    pumpUntil([] { return false; }, 100);
    ASSERT_EQ(m_events.size(), 3u);
    EXPECT_EQ(m_events[0].type, EventType::leftMouseDown);
    EXPECT_EQ(m_events[1].type, EventType::rightMouseDown);
    EXPECT_EQ(m_events[2].type, EventType::otherMouseDown);
}

TEST_F(InputTest, DeadKeyTypesNothingAndTheComposedCharacterFollows)
{
    constexpr std::uint32_t kKeyRightOfZero = 21;
    setLayout({"de"}, kKeyRightOfZero, XKB_KEY_dead_acute);
    const auto events = eventsOf({"dead_acute", "e", "dead_circumflex", "a"});
    // Four key-downs, not two: the dead key reports an event with empty text, and the composed
    // character comes with the letter after it.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].text, u"");
    EXPECT_EQ(events[1].text, u"\u00e9");
    EXPECT_EQ(events[2].text, u"");
    EXPECT_EQ(events[3].text, u"\u00e2");
    // AltGr is a text modifier, not Command.
    const auto altGr = eventsOf({"ISO_Level3_Shift+q"});
    // Holding ISO_Level3_Shift gives no key-down of its own, so only the q remains.
    ASSERT_EQ(altGr.size(), 1u);
    EXPECT_EQ(altGr[0].text, u"@");
    EXPECT_TRUE(altGr[0].modifiers.empty());
}

// On Dvorak the key that types v on QWERTY types k, so a poster with fixed keycodes would send the
// wrong letter.
TEST_F(InputTest, PostedKeysFollowTheActiveLayout)
{
    KeyLogger logger({});
    constexpr std::uint32_t kKeyOfQwertyQ = 24;
    setLayout({"us", "dvorak"}, kKeyOfQwertyQ, XKB_KEY_apostrophe);
    press(Key::leftArrow, {});
    press(Key::backspace, {});
    press(Key::v, Modifier::control);
    EXPECT_TRUE(logger.waitFor("release v 0x4"));
    // X gives the state from before each event: Control_L's own press shows 0x0, and the v after
    // it 0x4.
    const std::vector<std::string> expected = {
        "press Left 0x0",      "release Left 0x0", "press BackSpace 0x0", "release BackSpace 0x0",
        "press Control_L 0x0", "press v 0x4",      "release v 0x4",
    };
    // Compares the first seven lines only, as the release of Control_L may not have been read yet.
    EXPECT_EQ(std::vector<std::string>(logger.lines().begin(), logger.lines().begin() + 7), expected);
}

// Control is down throughout, yet the posted BackSpace must reach the window with state 0x0, and
// the user's v after it with 0x4 again.
TEST_F(InputTest, APostedKeyCarriesExactlyItsFlagsWhileTheUserHoldsModifiers)
{
    KeyLogger logger({});
    xdotool({"keydown", "Control_L"});
    // Posting earlier could run before the session has seen the user's Control.
    ASSERT_TRUE(pumpUntil([this] { return m_session->heldKeys().modifiers().has(Modifier::control); }));
    press(Key::backspace, {});
    // The user's Control is down again after the press: their next key is a shortcut.
    xdotool({"key", "v"});
    xdotool({"keyup", "Control_L"});
    ASSERT_TRUE(logger.waitFor("release v 0x4"));
    std::vector<std::string> presses;
    // Control's own events around the posted key are left out; only the two presses and their
    // states count.
    for (const auto& line : logger.lines()) {
        if (line.rfind("press BackSpace", 0) == 0 || line.rfind("press v", 0) == 0) {
            presses.push_back(line);
        }
    }
    EXPECT_EQ(presses, (std::vector<std::string>{"press BackSpace 0x0", "press v 0x4"}));
    // A Control pressed again for the user but not let go with their keyup would stay in this set.
    EXPECT_TRUE(pumpUntil([this] { return m_session->heldKeys().modifiers().empty(); }));
}

// The window's two class names, the chord expected for them, and the logger line that shows it
// arrived.
struct ChordCase {
    const char* instance;
    const char* className;
    PasteChord chord;
    const char* press;
};

TEST_F(InputTest, PasteChordFollowsTheFocusedWindowsClass)
{
    const PasteChord controlV{Modifier::control, Key::v, false};
    const PasteChord controlShiftV{Modifier::control | Modifier::shift, Key::v, false, 0, true};
    const PasteChord shiftInsert{Modifier::shift, Key::insert, true, 0, true};
    const ChordCase cases[] = {
        {"mousepad", "Mousepad", controlV, "press v 0x4"},
        {"lxterminal", "Lxterminal", controlShiftV, "press v 0x5"},
        {"gnome-terminal-server", "Gnome-terminal", controlShiftV, "press v 0x5"},
        {"xterm", "XTerm", shiftInsert, "press Insert 0x1"},
        {"urxvt", "URxvt", shiftInsert, "press Insert 0x1"},
        {"gvim", "Gvim", shiftInsert, "press Insert 0x1"},
        {"emacs", "Emacs", PasteChord{Modifier::shift, Key::insert, false, 0, true}, "press Insert 0x1"},
        {"abiword", "AbiWord", PasteChord{Modifier::control, Key::v, false, 0.002}, "press v 0x4"},
        {"libreoffice", "libreoffice-writer", PasteChord{Modifier::control, Key::v, false, 0.002},
         "press v 0x4"},
    };
    X11PasteChordSource chords(*m_session);
    for (const ChordCase& expected : cases) {
        SCOPED_TRACE(expected.className);
        KeyLogger logger({expected.instance, expected.className});
        // The new window gets the focus in its own time, so the chord is asked for until it fits.
        // One source serves all nine windows: a chord kept from mousepad would fail at lxterminal.
        ASSERT_TRUE(pumpUntil([&] { return chords.chordForFocusedApplication() == expected.chord; }));
        press(expected.chord.key, expected.chord.modifiers);
        ASSERT_TRUE(logger.waitFor(expected.press));
        logger.stop();
    }
}

// What is typed into a grab may be a password: it never fires, and never joins what is typed
// after the grab.
TEST_F(InputTest, NothingExpandsIntoAnotherClientsGrabAndItsEndLosesTheContext)
{
    X11Pasteboard pasteboard(*qGuiApp);
    X11ExpansionSchedule schedule(*m_session, pasteboard, *m_poster);
    KeyLogger grab({"--grab"});
    xdotool({"key", "a"});
    ASSERT_TRUE(grab.waitFor("release a 0x0"));
    bool erased = false;
    schedule.whenMayErase(0, [&] { erased = true; });

    const auto lostContext = [this] {
        return std::any_of(m_events.begin(), m_events.end(),
                           [](const InputEvent& event) { return event.type == EventType::textContextLost; });
    };
    ASSERT_TRUE(pumpUntil([this] { return !m_events.empty(); }));
    // Drops what came during the grab, so that a textContextLost found below arrived after this
    // point.
    m_events.clear();
    grab.stop();
    EXPECT_TRUE(pumpUntil(lostContext));
    // The request made under the grab has not run even after the grab's end; the next one has to
    // be made anew.
    EXPECT_FALSE(erased);

    ASSERT_TRUE(pumpUntil([this] { return !m_session->foreignKeyboardGrab(); }));
    schedule.whenMayErase(0, [&] { erased = true; });
    EXPECT_TRUE(pumpUntil([&] { return erased; }));
}

// Keys typed between the match and the erasing are held back from the window, whatever they do:
// they go in after the snippet, as if the expansion had been instant, and do not call it off.
class HeldKeyTest : public InputTest, public testing::WithParamInterface<const char*> {};

// Nothing may reach the window while the schedule waits, and neither the first key nor the x after
// it may cancel the expansion or count as typed text.
TEST_P(HeldKeyTest, WaitsForThePasteAndLetsTheExpansionGoOn)
{
    X11Pasteboard pasteboard(*qGuiApp);
    X11ExpansionSchedule schedule(*m_session, pasteboard, *m_poster);
    KeyLogger window({});
    schedule.whenMayErase(0, [] {});
    xdotool({"key", GetParam(), "x"});
    const TypedMeanwhile typed = schedule.typedMeanwhile();
    EXPECT_FALSE(typed.cancelled);
    EXPECT_EQ(typed.text, "");
    // The wait is meant to fail: 300 ms must pass without a line. The message reads front() only
    // if the check fails, when there is a line.
    EXPECT_FALSE(pumpUntil([&] { return !window.lines().empty(); }, 300)) << window.lines().front();
}

// One key that types, one that moves the cursor, one that breaks the line and one that erases;
// each runs as a test of its own.
INSTANTIATE_TEST_SUITE_P(Input, HeldKeyTest, testing::Values("comma", "Left", "Return", "BackSpace"));

} // namespace
} // namespace wf
