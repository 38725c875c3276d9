/*
 * Checks which backend is chosen for a desktop session and that backend names convert both ways.
 * Each table row pairs session facts and an optional request with the expected outcome, and the
 * parameterised test runs once per row. It compares the chosen kind, looks for a fragment in the
 * stated reason, and asks for the Qt platform if a backend was chosen. A new situation needs just
 * another row; a separate test covers the names.
 */
#include "backend/SessionProbe.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace wf {
namespace {

struct ProbeCase {
    const char* name;
    SessionFacts session;
    std::optional<BackendKind> requested;
    std::optional<BackendKind> chosen;
    // A fragment that must occur somewhere in the reason, so the wording around it may change.
    const char* reason;
    const char* qtPlatform; // nullptr when nothing is chosen
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ProbeCase& probe, std::ostream* out)
{
    *out << probe.name;
}

class SessionProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(SessionProbeTest, ChoosesTheSessionsBackendUnlessOneIsAskedFor)
{
    const ProbeCase& probe = GetParam();
    const BackendChoice choice = SessionProbe::choose(probe.session, probe.requested);
    EXPECT_EQ(choice.kind, probe.chosen);
    EXPECT_NE(choice.reason.find(probe.reason), std::string::npos) << choice.reason;
    if (choice.kind) {
        // Compares the text, not the pointers. The check above guards the dereference, as a row
        // may expect no backend.
        EXPECT_STREQ(SessionProbe::qtPlatform(probe.session, *choice.kind), probe.qtPlatform);
    }
}

const SessionFacts kX11{"x11", ":0", ""};
// Both displays are set here, so the session type decides unless a backend is asked for.
const SessionFacts kWaylandWithXWayland{"wayland", ":1", "wayland-0"};
const SessionFacts kWaylandOnly{"wayland", "", "wayland-0"};
const SessionFacts kUntypedX11{"", ":0", ""};
const SessionFacts kUntypedWayland{"", "", "wayland-1"};
const SessionFacts kTty{"tty", "", ""};

// The platform doesn't simply follow the backend: the input method runs on "xcb" in an X11 session
// and on "wayland" in a Wayland one.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionProbeTest,
    testing::Values(ProbeCase{"X11", kX11, std::nullopt, BackendKind::x11, "XDG_SESSION_TYPE is x11", "xcb"},
                    ProbeCase{"Wayland", kWaylandWithXWayland, std::nullopt, BackendKind::inputMethod,
                              "XDG_SESSION_TYPE is wayland", "wayland"},
                    ProbeCase{"WaylandAskedForX11", kWaylandWithXWayland, BackendKind::x11, BackendKind::x11,
                              "--backend=x11", "xcb"},
                    ProbeCase{"WaylandOnlyAskedForX11", kWaylandOnly, BackendKind::x11, std::nullopt,
                              "DISPLAY is not set", nullptr},
                    ProbeCase{"X11AskedForInputMethod", kX11, BackendKind::inputMethod,
                              BackendKind::inputMethod, "--backend=input-method", "xcb"},
                    ProbeCase{"UntypedWithDisplay", kUntypedX11, std::nullopt, BackendKind::x11,
                              "DISPLAY is set", "xcb"},
                    ProbeCase{"UntypedWithWaylandDisplay", kUntypedWayland, std::nullopt,
                              BackendKind::inputMethod, "WAYLAND_DISPLAY is set", "wayland"},
                    ProbeCase{"NoDisplayAtAll", kTty, std::nullopt, std::nullopt,
                              "neither DISPLAY nor WAYLAND_DISPLAY", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BackendKindTest, NamesRoundTripAndUnknownNamesAreRefused)
{
    for (const BackendKind kind : {BackendKind::x11, BackendKind::inputMethod}) {
        EXPECT_EQ(backendFromName(backendName(kind)), kind);
    }
    // A session type is not a backend name, and case matters.
    EXPECT_EQ(backendFromName("wayland"), std::nullopt);
    EXPECT_EQ(backendFromName("X11"), std::nullopt);
}

} // namespace
} // namespace wf
