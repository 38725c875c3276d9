// The global shortcut against a real X server: keys from another client (xdotool, as a user's
// keyboard would send them) with lock keys on and off, a combination another program holds, and
// the texts it refuses.
#include "EventPump.h"
#include "platform/x11/X11GlobalShortcut.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <ostream>

namespace wf {
namespace {

using test::pumpUntil;
using test::xdotool;

// Holds one open shortcut and counts its activations. The count runs on through a test and is not
// reset when the shortcut changes, so expectations are totals.
class GlobalShortcutTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_shortcut = X11GlobalShortcut::open();
        ASSERT_TRUE(m_shortcut);
        m_shortcut->onActivated = [this] { ++m_activations; };
    }

    // Sends the keys; true once the activations reach the count, none beyond it.
    bool pressGives(const QString& keys, int count)
    {
        xdotool({"key", keys});
        // Waits up to pumpUntil()'s default of five seconds, then also rejects a total that went
        // past the count.
        return pumpUntil([&] { return m_activations >= count; }) && m_activations == count;
    }

    std::unique_ptr<X11GlobalShortcut> m_shortcut;
    int m_activations = 0;
};

TEST_F(GlobalShortcutTest, FiresForItsCombinationWhateverTheLockKeys)
{
    ASSERT_EQ(m_shortcut->setShortcut("Ctrl+Alt+Space"), std::nullopt);
    EXPECT_TRUE(pressGives("ctrl+alt+space", 1));
    // Near misses go to the focused window; the next hit shows they were not counted.
    xdotool({"key", "ctrl+space", "alt+space", "ctrl+alt+shift+space"});
    EXPECT_TRUE(pressGives("ctrl+alt+space", 2));
    // The locks add up: Caps Lock stays as toggled while Num Lock is tried, so the second round
    // has both changed.
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        xdotool({"key", lock});
        EXPECT_TRUE(pressGives("ctrl+alt+space", m_activations + 1)) << lock << " on";
    }
    // Toggles both locks back, as their state belongs to the X server and would outlast this test.
    xdotool({"key", "Caps_Lock", "Num_Lock"});

    ASSERT_EQ(m_shortcut->setShortcut("Meta+Shift+K"), std::nullopt);
    // The replaced combination must no longer count: an activation from it would be added to the
    // total.
    xdotool({"key", "ctrl+alt+space"});
    EXPECT_TRUE(pressGives("super+shift+k", m_activations + 1));
    // An empty text is accepted and leaves no shortcut set, so the keys sent next must go
    // uncounted.
    ASSERT_EQ(m_shortcut->setShortcut(""), std::nullopt);
    xdotool({"key", "super+shift+k"});
    // A function key is accepted without a modifier, unlike Space in the refusals below.
    ASSERT_EQ(m_shortcut->setShortcut("F7"), std::nullopt);
    EXPECT_TRUE(pressGives("F7", m_activations + 1));
}

TEST_F(GlobalShortcutTest, ACombinationAnotherProgramHoldsIsRefusedAndTheFormerOneStays)
{
    // A second connection to the X server plays the other program; it must stay open while
    // m_shortcut asks for the same keys.
    const auto other = X11GlobalShortcut::open();
    ASSERT_EQ(other->setShortcut("Ctrl+Alt+Space"), std::nullopt);
    ASSERT_EQ(m_shortcut->setShortcut("Alt+F3"), std::nullopt);
    const auto refused = m_shortcut->setShortcut("Ctrl+Alt+Space");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->description,
              "The shortcut \u201CCtrl+Alt+Space\u201D is already taken by another program. "
              "Choose another in Preferences\u2026");
    EXPECT_TRUE(pressGives("alt+F3", 1));
}

struct RefusalCase {
    const char* name;
    std::string text;
    std::string error;
};

// GoogleTest calls this to print the parameter, which it would otherwise show as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class GlobalShortcutRefusal : public GlobalShortcutTest, public testing::WithParamInterface<RefusalCase> {};

// Sets a working shortcut first, so that the refusal can be seen to leave it in force as well as
// to return the exact message.
TEST_P(GlobalShortcutRefusal, SaysWhatIsWrong)
{
    ASSERT_EQ(m_shortcut->setShortcut("Ctrl+Alt+Space"), std::nullopt);
    const auto refused = m_shortcut->setShortcut(GetParam().text);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->description, GetParam().error);
    EXPECT_TRUE(pressGives("ctrl+alt+space", 1)) << "the former shortcut stays";
}

// Each case's name becomes its test's suffix, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, GlobalShortcutRefusal,
    testing::Values(
        RefusalCase{
            "NoModifier", "Space",
            "The shortcut \u201CSpace\u201D would take that key away from your typing: it needs Ctrl, Alt "
            "or Super. Choose another in Preferences\u2026"},
        RefusalCase{
            "ShiftOnly", "Shift+A",
            "The shortcut \u201CShift+A\u201D would take that key away from your typing: it needs Ctrl, "
            "Alt or Super. Choose another in Preferences\u2026"},
        RefusalCase{"UnknownKey", "Ctrl+Frobnicate",
                    "The shortcut \u201CCtrl+Frobnicate\u201D names no key Wrenfold knows. Choose another in "
                    "Preferences\u2026"},
        RefusalCase{
            "TwoKeys", "Ctrl+A+B",
            "The shortcut \u201CCtrl+A+B\u201D has more than one key besides Ctrl, Alt, Shift and Super. "
            "Choose another in Preferences\u2026"},
        RefusalCase{
            "NotOnTheKeyboard", "Ctrl+\u20AC",
            "No key of your keyboard layout types the key of the shortcut \u201CCtrl+\u20AC\u201D. Choose "
            "another in Preferences\u2026"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace wf
