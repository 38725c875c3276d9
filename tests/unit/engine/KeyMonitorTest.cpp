#include "engine/KeyMonitor.h"

#include "engine/SyntheticMarker.h"
#include "platform/sim/SimAccessPermission.h"
#include "platform/sim/SimEventTapFactory.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace wf {
namespace {

class KeyMonitorTest : public ::testing::Test {
protected:
    KeyMonitorTest()
    {
        // Both hooks write into the fixture, so a test can read the outcome right after it
        // delivers an event.
        monitor.onKey = [this](const InputEvent& event) { keys.push_back(event); };
        monitor.onReset = [this] { ++resets; };
    }

    // The factory is built from the permission and the monitor from the factory, so these three
    // must keep their order.
    SimAccessPermission permission;
    SimEventTapFactory taps{permission};
    KeyMonitor monitor{taps};
    std::vector<InputEvent> keys;
    int resets = 0;
};

TEST_F(KeyMonitorTest, StartMakesOneTapForKeyDownsAndButtonPresses)
{
    permission.setGranted(true);
    EXPECT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_EQ(taps.tapsCreated(), 1);
    EXPECT_EQ(taps.lastEventMask(),
              eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::leftMouseDown) |
                  eventMaskBit(EventType::rightMouseDown) | eventMaskBit(EventType::otherMouseDown));
}

TEST_F(KeyMonitorTest, RefusedStartStaysStoppedUntilAccessArrives)
{
    // Access has not been granted yet. The refusal must leave the monitor in a state from which a
    // later start works.
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(taps.tapsCreated(), 0);

    permission.setGranted(true);
    EXPECT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.isRunning());
}

// Builds an event with a key and text even for mouse types, so a monitor that mistook a click for
// typing would add to the list of keys.
InputEvent event(EventType type, std::int64_t sourceUserData = 0)
{
    InputEvent made;
    made.type = type;
    made.sourceUserData = sourceUserData;
    made.key = Key::other;
    made.text = u"a";
    return made;
}

// An event with the number of calls each hook must receive for it.
struct DeliveryCase {
    const char* name;
    InputEvent event;
    int keys;
    int resets;
};

void PrintTo(const DeliveryCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyMonitorDeliveryTest : public KeyMonitorTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(KeyMonitorDeliveryTest, CallsTheRightHook)
{
    permission.setGranted(true);
    ASSERT_TRUE(monitor.start());
    taps.deliver(GetParam().event);
    EXPECT_EQ(static_cast<int>(keys.size()), GetParam().keys);
    EXPECT_EQ(resets, GetParam().resets);
}

// Just the Expander's own marker hides a key-down; another value such as 7 still counts as typing.
// An own key reaches neither hook, so it does not cause a reset either.
INSTANTIATE_TEST_SUITE_P(
    Events, KeyMonitorDeliveryTest,
    ::testing::Values(DeliveryCase{"TypedKey", event(EventType::keyDown), 1, 0},
                      DeliveryCase{"OtherProgramsMarker", event(EventType::keyDown, 7), 1, 0},
                      DeliveryCase{"OwnKey", event(EventType::keyDown, kSyntheticMarker), 0, 0},
                      DeliveryCase{"LeftMouse", event(EventType::leftMouseDown), 0, 1},
                      DeliveryCase{"RightMouse", event(EventType::rightMouseDown), 0, 1},
                      DeliveryCase{"OtherMouse", event(EventType::otherMouseDown), 0, 1},
                      // The marker is ours to read on key-downs only.
                      DeliveryCase{"MouseWithMarker", event(EventType::leftMouseDown, kSyntheticMarker), 0,
                                   1},
                      DeliveryCase{"TextContextLost", event(EventType::textContextLost), 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyMonitorTest, KeyReachesTheHookAsItCame)
{
    permission.setGranted(true);
    ASSERT_TRUE(monitor.start());
    InputEvent typed = event(EventType::keyDown);
    typed.modifiers = Modifier::shift;
    typed.key = Key::other;
    typed.text = u"A";
    taps.deliver(typed);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].modifiers, ModifierSet(Modifier::shift));
    EXPECT_EQ(keys[0].key, Key::other);
    EXPECT_EQ(keys[0].text, u"A");
}

TEST_F(KeyMonitorTest, HooksMayBeUnsetOrReplaced)
{
    permission.setGranted(true);
    ASSERT_TRUE(monitor.start());
    // Clearing the hooks while the monitor runs means it has to check for an unset hook at each
    // delivery.
    monitor.onKey = nullptr;
    monitor.onReset = nullptr;
    taps.deliver(event(EventType::keyDown));
    taps.deliver(event(EventType::leftMouseDown));

    int replaced = 0;
    // Takes effect without a restart, so the monitor must look the hook up at delivery and not
    // keep a copy from start.
    monitor.onKey = [&replaced](const InputEvent&) { ++replaced; };
    taps.deliver(event(EventType::keyDown));
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(resets, 0);
}

} // namespace
} // namespace wf
