#include "AppFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wf::testing {
namespace {

class ControllerLifecycleTest : public AppFixture {
protected:
    // Counts the controller's change notices from now on.
    void countChanges()
    {
        // The callback raises a counter of this fixture, so the subscription is a member beside
        // it. Both go before the base class lets go of the controller.
        m_subscription = controller->changed().subscribe([this] { ++changes; });
    }

    int changes = 0;

private:
    ChangeSignal::Subscription m_subscription;
};

TEST_F(ControllerLifecycleTest, StartsTheTapAtOnceWhenAccessIsAlreadyThere)
{
    start();
    EXPECT_TRUE(controller->hasInputAccess());
    EXPECT_TRUE(controller->isMonitorRunning());
    EXPECT_EQ(platform.eventTaps.tapsCreated(), 1);
    EXPECT_EQ(platform.accessPermission.promptsShown(), 0);
    EXPECT_FALSE(controller->paused());
}

class AccessArrivesTest : public ControllerLifecycleTest, public ::testing::WithParamInterface<double> {};

TEST_P(AccessArrivesTest, StartsTheTapWithinTwoSecondsAndOnlyOnce)
{
    platform.accessPermission.setGranted(false);
    start();
    EXPECT_FALSE(controller->hasInputAccess());
    EXPECT_FALSE(controller->isMonitorRunning());
    EXPECT_EQ(platform.accessPermission.promptsShown(), 1);
    countChanges();

    platform.mainQueue.advance(GetParam());
    EXPECT_FALSE(controller->isMonitorRunning());
    platform.accessPermission.setGranted(true);
    platform.mainQueue.advance(AppController::kPermissionPollIntervalSeconds);
    EXPECT_TRUE(controller->hasInputAccess());
    EXPECT_TRUE(controller->isMonitorRunning());

    platform.mainQueue.advance(10 * AppController::kPermissionPollIntervalSeconds);
    EXPECT_EQ(platform.eventTaps.tapsCreated(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(platform.accessPermission.promptsShown(), 1);
}

INSTANTIATE_TEST_SUITE_P(GrantedAfterSeconds, AccessArrivesTest,
                         ::testing::Values(0.5, 1.999, 2.0, 2.001, 7.3));

TEST_F(ControllerLifecycleTest, RevokedAccessShowsWithinTwoSecondsAndTheTapStays)
{
    start();
    platform.mainQueue.advance(3.1);
    platform.accessPermission.setGranted(false);
    platform.mainQueue.advance(AppController::kPermissionPollIntervalSeconds);
    EXPECT_FALSE(controller->hasInputAccess());
    EXPECT_TRUE(controller->isMonitorRunning());
}

TEST_F(ControllerLifecycleTest, RefusedTapIsTriedAgainOnEveryPoll)
{
    platform.eventTaps.setRefusing(true);
    start();
    EXPECT_TRUE(controller->hasInputAccess());
    EXPECT_FALSE(controller->isMonitorRunning());
    platform.mainQueue.advance(3 * AppController::kPermissionPollIntervalSeconds);
    EXPECT_FALSE(controller->isMonitorRunning());

    platform.eventTaps.setRefusing(false);
    platform.mainQueue.advance(AppController::kPermissionPollIntervalSeconds);
    EXPECT_TRUE(controller->isMonitorRunning());
    EXPECT_EQ(platform.eventTaps.tapsCreated(), 1);
}

// One switch of launch at login. The status after registering takes effect only when registering
// succeeds, so RegisterFails can name kOn there and still expect false. The last field is what the
// controller must report afterwards, which need not be what was asked for.
struct LoginCase {
    const char* name;
    std::int64_t statusAtStart;
    bool enable;
    std::int64_t statusAfterRegister;
    std::optional<std::string> failure;
    bool launchAtLogin;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const LoginCase& c, std::ostream* os)
{
    *os << c.name;
}

class LaunchAtLoginTest : public ControllerLifecycleTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LaunchAtLoginTest, ShowsThePlatformsRealStatusAndLogsFailures)
{
    const LoginCase& c = GetParam();
    platform.loginItem.setStatus(c.statusAtStart);
    platform.loginItem.setStatusAfterRegister(c.statusAfterRegister);
    platform.loginItem.setFailure(c.failure);
    start();
    EXPECT_EQ(controller->launchAtLogin(), c.statusAtStart == LoginItem::kStatusEnabled);
    countChanges();

    controller->setLaunchAtLogin(c.enable);
    EXPECT_EQ(controller->launchAtLogin(), c.launchAtLogin);
    // A failed switch sends its notice too, so that a view showing the wished state can fall back
    // to the real one.
    EXPECT_EQ(changes, 1);
    std::vector<std::string> expectedLog;
    if (c.failure) {
        expectedLog.push_back("Wrenfold launch-at-login error: " + *c.failure);
    }
    // The whole log is compared, so a case without a failure also proves that nothing was logged.
    EXPECT_EQ(platform.systemLog.lines(), expectedLog);
}

constexpr auto kOff = LoginItem::kStatusNotRegistered;
constexpr auto kOn = LoginItem::kStatusEnabled;

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchAtLoginTest,
    ::testing::Values(LoginCase{"Register", kOff, true, kOn, std::nullopt, true},
                      LoginCase{"RegisterReadsBackOff", kOff, true, kOff, std::nullopt, false},
                      LoginCase{"RegisterFails", kOff, true, kOn,
                                "Cannot write ~/.config/autostart/wrenfold.desktop: permission denied. "
                                "Make the folder writable and try again.",
                                false},
                      LoginCase{"Unregister", kOn, false, kOn, std::nullopt, false},
                      LoginCase{"UnregisterFails", kOn, false, kOn,
                                "The autostart entry could not be removed.", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerLifecycleTest, OpeningTheSettingsAsksAgainAndOpensTheHelpPage)
{
    platform.accessPermission.setGranted(false);
    start();
    countChanges();
    platform.accessPermission.setGranted(true);
    controller->openInputAccessHelp();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(controller->hasInputAccess());
    EXPECT_TRUE(controller->isMonitorRunning());
    EXPECT_EQ(platform.urlOpener.opened(), std::vector<std::string>{SimPlatform::kInputAccessHelpAddress});

    // Access held already: the state is set, and told, again; no second tap.
    controller->openInputAccessHelp();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(platform.eventTaps.tapsCreated(), 1);
    EXPECT_EQ(platform.urlOpener.opened().size(), 2u);
}

TEST_F(ControllerLifecycleTest, SettingPausedNotifiesEveryTime)
{
    start();
    countChanges();
    controller->setPaused(true);
    // Setting the value it already has still sends a notice, which makes three for the three
    // calls.
    controller->setPaused(true);
    EXPECT_TRUE(controller->paused());
    controller->setPaused(false);
    EXPECT_EQ(changes, 3);
}

TEST_F(ControllerLifecycleTest, HooksAndPollDoNotKeepTheControllerAlive)
{
    start();
    // Lets the poll come round once, so that a strong reference held by a repeated poll would show
    // up below as well.
    platform.mainQueue.advance(AppController::kPermissionPollIntervalSeconds);
    const std::weak_ptr<AppController> weak = controller;
    const auto store = controller->sharedStore();
    controller.reset();
    EXPECT_TRUE(weak.expired());

    // The views may hold the store longer; its notices no longer reach the controller.
    store->setSnippets(store->snippets().toVector());
    // Keys, a click and several poll intervals reach whatever callbacks are left; with the
    // controller gone, no key may be posted in answer.
    platform.keyboard.type("hello .ty");
    platform.mouse.press();
    platform.mainQueue.advance(3 * AppController::kPermissionPollIntervalSeconds);
    EXPECT_EQ(platform.keyPoster.transcript(), "");
}

} // namespace
} // namespace wf::testing
