// The addon's end of the link on a private session bus, on fcitx5's own loop: which owner of
// the program's name it takes state from and tells what it sees.
#include "fcitx5/AppLinkClient.h"

#include "fcitx5/AddonLog.h"
#include "link/LinkCodec.h"
#include "support/LinkStates.h"

#include <csignal>
#include <fcitx-utils/dbus/message.h>
#include <fcitx-utils/event.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

FCITX_DEFINE_LOG_CATEGORY(wrenfold_log, "wrenfold")

namespace {

// Ten seconds, used both for each blocking bus call and for a whole scenario in runSteps.
constexpr std::uint64_t kDeadlineMicroseconds = 10'000'000;
constexpr std::uint64_t kPollMicroseconds = 5'000;
const std::string kBusName(wf::link::kBusName);

using wf::test::stateWith;

// A connection of its own that takes the program's name, records the calls it gets and answers
// Attach with a state, or with an error as a process that is not the program does.
class NameTaker {
public:
    // The object is registered before takeName can be called, so an Attach sent the moment the
    // name changes hands finds a handler. The handler captures this, so the object must stay where
    // it is.
    NameTaker(const std::string& address, fcitx::EventLoop& loop, std::string attachAnswer)
        : m_bus(address), m_attachAnswer(std::move(attachAnswer))
    {
        m_bus.attachEventLoop(&loop);
        m_object = m_bus.addObject(std::string(wf::link::kObjectPath), [this](fcitx::dbus::Message& message) {
            // Recorded before the method is looked at, so reports such as ReportFocus show up in
            // the list too, although they get no explicit reply here.
            calls.push_back(message.member());
            if (message.member() != wf::link::kAttachMethod) {
                return true;
            }
            // An empty answer is the mark of a process that is not the program.
            if (m_attachAnswer.empty()) {
                message.createError("org.freedesktop.DBus.Error.UnknownMethod", "not here").send();
            } else {
                auto reply = message.createReply();
                reply << m_attachAnswer;
                reply.send();
            }
            return true;
        });
    }

    // Without flags, RequestName queues behind a current owner and still gives no error. To really
    // own the name, the caller must see to it that the previous owner has released it.
    void takeName()
    {
        auto call = busCall("RequestName");
        call << kBusName << std::uint32_t{0};
        auto reply = call.call(kDeadlineMicroseconds);
        ASSERT_FALSE(reply.isError()) << reply.errorName() << " " << reply.errorMessage();
    }
    void releaseName()
    {
        auto call = busCall("ReleaseName");
        call << kBusName;
        auto reply = call.call(kDeadlineMicroseconds);
        ASSERT_FALSE(reply.isError()) << reply.errorName() << " " << reply.errorMessage();
    }
    void broadcastState(const std::string& state)
    {
        auto signal = m_bus.createSignal(wf::link::kObjectPath.data(), wf::link::kInterface.data(),
                                         wf::link::kStateChangedSignal.data());
        signal << state;
        signal.send();
        // Pushes the signal out now instead of on a later turn of the loop, so it precedes what
        // the test does next.
        m_bus.flush();
    }

    std::vector<std::string> calls;

private:
    fcitx::dbus::Message busCall(const char* method)
    {
        return m_bus.createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      method);
    }

    // Declared before m_object, so the slot is destroyed first, while its bus still exists.
    fcitx::dbus::Bus m_bus;
    std::string m_attachAnswer;
    std::unique_ptr<fcitx::dbus::Slot> m_object;
};

// Gives each test a dbus-daemon of its own, and one loop that serves the client and the name
// takers alike, so that everything runs on a single thread.
class AppLinkClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        m_daemon = fork();
        if (m_daemon == 0) {
            dup2(out[1], STDOUT_FILENO);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            // Reached only if exec fails. _exit skips the exit handlers copied from the test
            // process, and the closing pipe makes the parent read an empty address.
            _exit(127);
        }
        // The parent's copy of the write end must go, or the read below would never see an end of
        // file if the daemon died.
        close(out[1]);
        char c = 0;
        // Stops at the newline, since the running daemon keeps its end open and an end of file
        // would not come.
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            m_address += c;
        }
        close(out[0]);
        ASSERT_FALSE(m_address.empty()) << "dbus-daemon did not start";
        m_bus = std::make_unique<fcitx::dbus::Bus>(m_address);
        m_bus->attachEventLoop(&m_loop);
    }

    void TearDown() override
    {
        // The client was given a reference to the bus, so it goes first; the daemon is stopped
        // after both.
        m_client.reset();
        m_bus.reset();
        // The check matters: m_daemon is -1 before the fork or after a failed one, and kill with
        // -1 signals every process the user may signal.
        if (m_daemon > 0) {
            kill(m_daemon, SIGTERM);
            waitpid(m_daemon, nullptr, 0);
        }
    }

    void startClient()
    {
        m_client = std::make_unique<wf::fcitx5::AppLinkClient>(
            *m_bus, m_loop,
            wf::fcitx5::AppLinkClient::Callbacks{[this](std::shared_ptr<wf::im::SnippetMirror> mirror) {
                                                     for (const auto& snippet : mirror->snippets()) {
                                                         m_abbreviations.push_back(snippet.abbreviation);
                                                     }
                                                 },
                                                 [this] { ++m_disconnections; },
                                                 [](wf::link::PickerChoiceMessage) {}});
    }

    // One step of a scenario: once `ready` holds, `act` runs and the next step waits.
    struct Step {
        // May be called many times, once per poll until it holds, so it should only look and
        // change nothing.
        std::function<bool()> ready;
        std::function<void()> act;
    };

    // Runs the steps in turn in one run of fcitx5's loop (its end closes the connections), within
    // a deadline; how many steps ran.
    std::size_t runSteps(const std::vector<Step>& steps)
    {
        std::size_t done = 0;
        const std::uint64_t deadline = fcitx::now(CLOCK_MONOTONIC) + kDeadlineMicroseconds;
        // Due at once, so the first step does not wait. Steps that are ready follow each other
        // within one tick, and each act runs inside the loop's callback.
        auto poll = m_loop.addTimeEvent(CLOCK_MONOTONIC, fcitx::now(CLOCK_MONOTONIC), 0,
                                        [&](fcitx::EventSourceTime* source, std::uint64_t now) {
                                            while (done < steps.size() && steps[done].ready()) {
                                                steps[done++].act();
                                            }
                                            if (done == steps.size() || now > deadline) {
                                                m_loop.exit();
                                            } else {
                                                // The timer fires once per setting. Without setting
                                                // it again the polling would stop, and with it the
                                                // deadline check, leaving exec running.
                                                source->setTime(now + kPollMicroseconds);
                                                source->setOneShot();
                                            }
                                            return true;
                                        });
        m_loop.exec();
        // Less than the number of steps means the deadline passed while steps[done] was waiting.
        return done;
    }

    // Declared first and so destroyed last, after the bus and the client that are attached to it.
    fcitx::EventLoop m_loop;
    pid_t m_daemon = -1;
    std::string m_address;
    std::unique_ptr<fcitx::dbus::Bus> m_bus;
    std::unique_ptr<wf::fcitx5::AppLinkClient> m_client;
    std::vector<std::string> m_abbreviations;
    int m_disconnections = 0;
};

TEST_F(AppLinkClientTest, OnlyAnOwnerThatAnswersAttachIsHeardAndTold)
{
    // A process that took the program's name but is not the program: it refuses Attach.
    NameTaker squatter(m_address, m_loop, "");
    NameTaker program(m_address, m_loop, stateWith(".ty"));
    std::vector<std::string> squatterCalls;
    const auto always = [] { return true; };
    const std::vector<Step> steps{
        {always,
         [&] {
             squatter.takeName();
             startClient();
         }},
        {[&] { return m_disconnections == 1; },
         [&] {
             // None of these three may leave a trace: the state must not show up in
             // m_abbreviations, nor the reports in squatter.calls.
             squatter.broadcastState(stateWith(".squat"));
             m_client->reportFocus("mousepad");
             m_client->reportExpansion(*wf::Uuid::parse("9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D"));
             // Taking the name again brings a second Attach, which comes after anything sent before it.
             squatter.releaseName();
             squatter.takeName();
         }},
        {[&] { return squatter.calls.size() >= 2 && squatter.calls.back() == "Attach"; },
         [&] {
             squatterCalls = squatter.calls;
             squatter.releaseName();
             program.takeName();
         }},
        {[&] { return m_abbreviations.size() == 1; },
         [&] {
             program.broadcastState(stateWith(".cur"));
             m_client->reportFocus("mousepad");
         }},
        {[&] { return m_abbreviations.size() == 2 && program.calls.size() == 2; }, [] {}},
    };
    // Not an assertion that ends the test, so after a timeout the lists below still show how far
    // the scenario came.
    EXPECT_EQ(runSteps(steps), steps.size());
    EXPECT_EQ(squatterCalls, (std::vector<std::string>{"Attach", "Attach"}));
    EXPECT_EQ(m_abbreviations, (std::vector<std::string>{".ty", ".cur"}));
    EXPECT_EQ(program.calls, (std::vector<std::string>{"Attach", "ReportFocus"}));
}

} // namespace
