#include "XvfbServer.h"

#include <QGuiApplication>

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The X server and the application live for the whole program; listing the tests needs neither.
class DisplayEnvironment : public testing::Environment {
public:
    DisplayEnvironment(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void SetUp() override
    {
        m_server = std::make_unique<wf::test::XvfbServer>();
        // Only this process and its children see the private display.
        setenv("DISPLAY", m_server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // No session bus: Qt clients would otherwise autolaunch one on the new display and wait 3 s.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GDK_BACKEND", "x11", 1);
        m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }

    void TearDown() override
    {
        m_application.reset();
        m_server.reset();
    }

private:
    int& m_argc;
    char** m_argv;
    std::unique_ptr<wf::test::XvfbServer> m_server;
    std::unique_ptr<QGuiApplication> m_application;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new DisplayEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
