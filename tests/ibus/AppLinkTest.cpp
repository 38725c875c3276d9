// The engine's end of the link on a private session bus: which owner of the program's name it
// takes state from.
#include "ibus/AppLink.h"

#include "link/LinkCodec.h"
#include "support/LinkStates.h"

#include <csignal>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Ten seconds, the limit for each single wait.
constexpr gint64 kDeadlineMicroseconds = 10 * G_USEC_PER_SEC;
const std::string kBusName(wf::link::kBusName);
const std::string kObjectPath(wf::link::kObjectPath);
const std::string kInterface(wf::link::kInterface);

// Turns the default main context without blocking, so the deadline is checked even when no event
// arrives. The condition is asked once more at the end, which counts a change made by the last
// turn.
template <typename Done> bool runUntil(Done&& done)
{
    const gint64 deadline = g_get_monotonic_time() + kDeadlineMicroseconds;
    while (!done() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
    }
    return done();
}

using wf::test::stateWith;

// A connection of its own to the bus that may take the program's name and speak for it.
class NameTaker {
public:
    // Errors are dropped and leave a null connection, which connected() reports. The message bus
    // flag makes GDBus greet the bus and get a unique name, without which it could not own
    // another.
    explicit NameTaker(const std::string& address)
    {
        m_connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    ~NameTaker()
    {
        // Zero means answerAttach was never called. Otherwise the registration holds a pointer to
        // this object and has to end before it does.
        if (m_object != 0) {
            g_dbus_connection_unregister_object(m_connection, m_object);
        }
        g_clear_object(&m_connection);
    }

    bool connected() const { return m_connection != nullptr; }

    // Answers Attach with this state, as the program does.
    void answerAttach(std::string state)
    {
        m_attachAnswer = std::move(state);
        const std::string xml = "<node><interface name='" + kInterface +
                                "'><method name='Attach'><arg type='s' direction='in'/>"
                                "<arg type='s' direction='out'/></method></interface></node>";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
        static const GDBusInterfaceVTable vtable{&NameTaker::attachCalled, nullptr, nullptr, {}};
        m_object = g_dbus_connection_register_object(m_connection, kObjectPath.c_str(), info->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
        // The registration holds its own reference to the interface description, so this one can
        // go.
        g_dbus_node_info_unref(info);
    }

    // The blocking call does not turn the default main context, so callbacks waiting there run
    // only in the next runUntil.
    void takeName()
    {
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", kBusName.c_str(), 0U), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

    void releaseName()
    {
        GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus",
                                                      "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                      "ReleaseName", g_variant_new("(s)", kBusName.c_str()),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

    void broadcastState(const std::string& state)
    {
        // A null destination makes this a broadcast. The flush hands it to the bus before the
        // caller goes on, which keeps it ahead of a later releaseName.
        g_dbus_connection_emit_signal(m_connection, nullptr, kObjectPath.c_str(), kInterface.c_str(),
                                      std::string(wf::link::kStateChangedSignal).c_str(),
                                      g_variant_new("(s)", state.c_str()), nullptr);
        g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
    }

private:
    // Runs from the main context, so only while runUntil turns it. The last argument is the
    // pointer given at registration, and returning the value also gives up the invocation.
    static void attachCalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant*, GDBusMethodInvocation* invocation, gpointer self)
    {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(s)", static_cast<NameTaker*>(self)->m_attachAnswer.c_str()));
    }

    GDBusConnection* m_connection = nullptr;
    guint m_object = 0;
    std::string m_attachAnswer;
};

class AppLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        gint out = -1;
        // Without the flag that leaves reaping to the caller, GLib sees to it that the daemon does
        // not become a zombie, so TearDown has no waitpid.
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                             nullptr, nullptr, &m_daemon, nullptr, &out, nullptr, nullptr));
        std::string address;
        char c = 0;
        // Reads up to the newline only, as the daemon keeps the pipe open while it runs. If it
        // dies early, the end of file leaves the address empty.
        while (read(out, &c, 1) == 1 && c != '\n') {
            address += c;
        }
        close(out);
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        m_address = address;
        // The engine reaches the session bus the way it does in a session: through this variable.
        g_setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), TRUE);
    }

    void TearDown() override
    {
        // The link goes first, while its bus is still running.
        m_link.reset();
        // With a process id of 0, kill would signal the test's own process group, which is why a
        // daemon that never started is skipped.
        if (m_daemon > 0) {
            kill(m_daemon, SIGTERM);
            g_spawn_close_pid(m_daemon);
        }
    }

    // Called by the test rather than in SetUp, so that the test decides who owns the name when the
    // link starts.
    void startLink()
    {
        m_link = std::make_unique<wf::ibus::AppLink>(wf::ibus::AppLink::Callbacks{
            [this](std::string payload) { m_states.push_back(std::move(payload)); },
            [this] { ++m_disconnections; }, [](wf::link::PickerChoiceMessage) {}, [](std::string) {}});
    }

    GPid m_daemon = 0;
    std::string m_address;
    std::unique_ptr<wf::ibus::AppLink> m_link;
    // Payloads in order of arrival, whether they came as the answer to Attach or in a signal.
    std::vector<std::string> m_states;
    int m_disconnections = 0;
};

TEST_F(AppLinkTest, OnlyAnOwnerThatAnswersAttachIsHeard)
{
    // A process that took the program's name but is not the program.
    NameTaker squatter(m_address);
    ASSERT_TRUE(squatter.connected());
    squatter.takeName();
    startLink();
    // Its Attach goes unanswered (no such object), so the link counts as down.
    ASSERT_TRUE(runUntil([&] { return m_disconnections == 1; }));
    squatter.broadcastState(stateWith(".squat"));
    // Its signal reaches the engine before the bus's word that the name is free.
    squatter.releaseName();
    // The second disconnection is the proof that the earlier signal has already been dealt with.
    // Checking for no states before this could pass merely because the signal was still on its
    // way.
    ASSERT_TRUE(runUntil([&] { return m_disconnections == 2; }));
    EXPECT_TRUE(m_states.empty());

    NameTaker program(m_address);
    program.answerAttach(stateWith(".ty"));
    program.takeName();
    ASSERT_TRUE(runUntil([&] { return m_states.size() == 1; }));
    EXPECT_EQ(m_states[0], stateWith(".ty"));
    // The same kind of signal that was ignored from the squatter. Hearing it now shows that the
    // silence before came from who sent it, not from a signal that never arrives.
    program.broadcastState(stateWith(".cur"));
    ASSERT_TRUE(runUntil([&] { return m_states.size() == 2; }));
    EXPECT_EQ(m_states[1], stateWith(".cur"));
}

} // namespace
