// The program's end of the input-method link on a private session bus of its own: what attached
// components get, what it broadcasts, and what it refuses.
#include "platform/im/LinkService.h"

#include "app/AppController.h"
#include "link/LinkCodec.h"
#include "model/SnippetCodec.h"
#include "platform/im/LinkStatePublisher.h"
#include "platform/sim/SimPlatform.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace wf {
namespace {

// Runs LinkService on a private dbus-daemon and talks to it as a component would, over a second
// connection in the same process. SetUp starts the bus, then the service, then the client; call()
// sends a method and runs the loop until the answer is there. What comes of it gathers in three
// places: broadcasts in a SignalRecorder, reported expansions in m_expanded, log lines in m_log.
// The program also has a second role, chosen in main: given kHoldNameArgument and an address, it
// runs no tests and only holds the bus name.
constexpr int kWaitMilliseconds = 5000;
// This test program, run with it and a bus address, holds the program's bus name until its
// standard input closes: a process that took the name first.
constexpr const char* kHoldNameArgument = "--hold-link-name";

// Passes the length along, as a string_view need not end in a zero byte.
QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class RecordingLog final : public SystemLog {
public:
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Runs the loop until the condition holds or the wait is over.
bool pumpUntil(const std::function<bool()>& done, int waitMilliseconds = kWaitMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < waitMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asks once more, since the condition may have come true in the last round, just as the time
    // ran out.
    return done();
}

class LinkServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With --nofork the daemon stays our child process, so that TearDown can kill it. The
        // address it prints is what both connections use.
        m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(m_bus.waitForReadyRead(kWaitMilliseconds)) << "dbus-daemon did not start";
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // "program" and "component" are Qt's names for the connections inside this process. Two
        // names make two connections, so the bus sees two separate peers.
        m_service = std::make_unique<LinkService>(QDBusConnection::connectToBus(m_address, "program"), m_log);
        ASSERT_TRUE(m_service->start());
        m_service->onExpansion = [this](const Uuid& id) { m_expanded.push_back(id); };
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, "component"));
        ASSERT_TRUE(m_client->isConnected());
    }

    void TearDown() override
    {
        m_service.reset();
        // Qt keeps connections by name. Without this the next test's connectToBus would be handed
        // the old connection, to a bus that is gone.
        QDBusConnection::disconnectFromBus("program");
        QDBusConnection::disconnectFromBus("component");
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // A call from the component; the answer, once it came.
    QDBusMessage call(const QString& method, const QVariantList& arguments,
                      std::string_view interface = link::kInterface)
    {
        auto message =
            QDBusMessage::createMethodCall(q(link::kBusName), q(link::kObjectPath), q(interface), method);
        message.setArguments(arguments);
        // A blocking call would stop the loop that the service in this same process needs for its
        // answer, so the call is asynchronous.
        QDBusPendingCall pending = m_client->asyncCall(message);
        EXPECT_TRUE(pumpUntil([&] { return pending.isFinished(); }))
            << method.toStdString() << " got no answer";
        // Without an answer the failure is recorded above and this gives an invalid message, which
        // fails a caller's check for ReplyMessage.
        return pending.reply();
    }

    // Says hello as a component. A successful answer carries the current state as its first
    // argument; until then the service refuses this connection's reports with AccessDenied.
    QDBusMessage attach()
    {
        return call(q(link::kAttachMethod),
                    {QString::fromStdString(link::LinkCodec::encode(link::HelloMessage{"test"}))});
    }

    // Takes the payload as raw text, so that tests can also send what the encoder would never
    // produce.
    QDBusMessage report(const std::string& payload)
    {
        return call(q(link::kReportExpansionMethod), {QString::fromStdString(payload)});
    }

    // The program starts (again) on a connection of its own.
    void restartService()
    {
        // The old service and its connection go first, as the name "program" would otherwise still
        // lead to the old connection. The new service is not started and has no onExpansion: both
        // are left to the caller.
        m_service.reset();
        QDBusConnection::disconnectFromBus("program");
        m_service = std::make_unique<LinkService>(QDBusConnection::connectToBus(m_address, "program"), m_log);
    }

    // Counts the lines that contain the text; a line with it twice counts once.
    std::size_t linesWith(const std::string& text) const
    {
        return static_cast<std::size_t>(
            std::count_if(m_log.lines.begin(), m_log.lines.end(),
                          [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    QProcess m_bus;
    QString m_address;
    RecordingLog m_log;
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<QDBusConnection> m_client;
    std::vector<Uuid> m_expanded;
};

// The payloads of the broadcasts the component received.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // Holds the payloads of whichever signal a test connects to record(): in the clipboard test
    // these are clipboard messages, not states.
    std::vector<std::string> states;
public slots:
    // Found by its signature, so SLOT(record(QString)) must match this parameter. A Q_OBJECT class
    // in a .cpp file also needs the .moc include further down.
    void record(const QString& payload) { states.push_back(payload.toStdString()); }
};

// The id and texts are fixed, so two calls with the same argument give equal messages. Tests can
// compare what arrived with a fresh call, and a changed argument makes a changed state.
link::StateMessage sampleState(bool paused)
{
    Snippet snippet;
    snippet.id = *Uuid::parse("9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D");
    snippet.abbreviation = ".ty";
    snippet.content = "Thank you!";
    return link::StateMessage{paused, true, {snippet}, {}, {}};
}

TEST_F(LinkServiceTest, AnAttachedComponentGetsTheStateAndCountsAsInputAccess)
{
    m_service->publish(sampleState(false));
    // Publishing a state attaches nobody: only a component's own call does.
    EXPECT_FALSE(m_service->componentAttached());
    const QDBusMessage reply = attach();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const auto state = link::LinkCodec::decodeState(reply.arguments().value(0).toString().toStdString());
    ASSERT_TRUE(std::holds_alternative<link::StateMessage>(state));
    EXPECT_EQ(std::get<link::StateMessage>(state), sampleState(false));
    EXPECT_TRUE(m_service->componentAttached());

    // The component's connection leaving the bus ends the access.
    m_client.reset();
    // Qt closes the connection only when no QDBusConnection object refers to it any more, so
    // m_client has to go before the name is dropped.
    QDBusConnection::disconnectFromBus("component");
    EXPECT_TRUE(pumpUntil([this] { return !m_service->componentAttached(); }));
}

TEST_F(LinkServiceTest, BroadcastsEachChangedStateOnce)
{
    SignalRecorder recorder;
    // The empty service name accepts the signal from any sender; path, interface and signal name
    // select it.
    ASSERT_TRUE(m_client->connect(QString(), q(link::kObjectPath), q(link::kInterface),
                                  q(link::kStateChangedSignal), &recorder, SLOT(record(QString))));
    // Three publishes but two broadcasts: false, false again, then true. The component has not
    // attached yet, so state broadcasts do not depend on attaching, unlike the clipboard's.
    m_service->publish(sampleState(false));
    m_service->publish(sampleState(false));
    m_service->publish(sampleState(true));
    ASSERT_TRUE(pumpUntil([&] { return recorder.states.size() >= 2; }));
    // A last state that is the same as the one before sends nothing: one round trip shows it.
    m_service->publish(sampleState(true));
    attach();
    ASSERT_EQ(recorder.states.size(), 2U);
    EXPECT_EQ(std::get<link::StateMessage>(link::LinkCodec::decodeState(recorder.states[0])),
              sampleState(false));
    EXPECT_EQ(std::get<link::StateMessage>(link::LinkCodec::decodeState(recorder.states[1])),
              sampleState(true));
}

TEST_F(LinkServiceTest, NoListIsPublishedBeforeTheProgramHasReadIt)
{
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "Wrenfold" / "snippets.json";
    const link::StateMessage expected = sampleState(false);
    TempFolder::write(file, SnippetCodec::encodeList(expected.snippets));
    SimPlatform platform(folder.path());
    platform.accessPermission.setGranted(true);
    // The controller starts without its list, although the file is already there: the test hands
    // the list over itself, further down.
    const auto controller = AppController::createLoading(platform.services());
    LinkStatePublisher publisher(*m_service, controller, true);
    SignalRecorder recorder;
    ASSERT_TRUE(m_client->connect(QString(), q(link::kObjectPath), q(link::kInterface),
                                  q(link::kStateChangedSignal), &recorder, SLOT(record(QString))));

    // Components keep the first state, in which nothing expands, while the list is read.
    const QDBusMessage reply = attach();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // An early attach is answered and not refused; it gets a default StateMessage, with no
    // snippets in it.
    EXPECT_EQ(std::get<link::StateMessage>(
                  link::LinkCodec::decodeState(reply.arguments().value(0).toString().toStdString())),
              link::StateMessage{});
    EXPECT_TRUE(recorder.states.empty());

    // Handing over the list is what sets off the first broadcast, and that one must already be
    // complete: no empty state may come before it.
    controller->listLoaded(SnippetStore::readFile(file));
    ASSERT_TRUE(pumpUntil([&] { return !recorder.states.empty(); }));
    EXPECT_EQ(std::get<link::StateMessage>(link::LinkCodec::decodeState(recorder.states.front())), expected);
}

TEST_F(LinkServiceTest, ReportsCountOnlyFromAttachedComponentsAndMalformedCallsAreRefused)
{
    const Uuid id = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    const std::string valid = link::LinkCodec::encode(link::ExpansionMessage{id});

    // The payload is well formed, so the missing attach is the only ground for refusing it.
    QDBusMessage refused = report(valid);
    EXPECT_EQ(refused.errorName().toStdString(), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_TRUE(m_expanded.empty());

    ASSERT_EQ(attach().type(), QDBusMessage::ReplyMessage);
    // The calls run while the array is built, in the order written, so each answer is there before
    // the first check. The second case is wrong twice, in its version and its id, and the expected
    // text shows that the version is checked first.
    struct Case {
        QDBusMessage answer;
        const char* errorName;
        const char* description;
    } cases[] = {
        {report(R"({"kind":"expansion","version":1,"id":"nope"})"), "org.freedesktop.DBus.Error.InvalidArgs",
         "expansion message lacks an \"id\" that is a UUID"},
        {report(R"({"kind":"expansion","version":9,"id":"x"})"), "org.freedesktop.DBus.Error.InvalidArgs",
         "message is not of link version 1"},
        {call(q(link::kReportExpansionMethod), {42}), "org.freedesktop.DBus.Error.InvalidArgs",
         "ReportExpansion takes one string"},
        {call("Unlock", {}), "org.freedesktop.DBus.Error.UnknownMethod",
         "no method io.github.wrenfold.Link1.Unlock"},
        {call(q(link::kAttachMethod), {QString("{}")}), "org.freedesktop.DBus.Error.InvalidArgs",
         "message is not of link version 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer.errorName().toStdString(), c.errorName) << c.description;
        EXPECT_EQ(c.answer.errorMessage().toStdString(), c.description);
    }
    EXPECT_TRUE(m_expanded.empty());
    // Each refusal leaves a line saying why.
    EXPECT_GE(m_log.lines.size(), std::size(cases));

    // The payload refused at the start now counts: the connection has attached, and the malformed
    // calls since then have not ended that.
    report(valid);
    EXPECT_TRUE(pumpUntil([this] { return m_expanded.size() == 1; }));
    EXPECT_EQ(m_expanded.front(), id);
}

TEST_F(LinkServiceTest, FocusReportsCountOnlyFromAttachedComponentsAndMalformedOnesAreRefused)
{
    // Collects the reported names in order; the empty one sent at the end must show up here as
    // well.
    std::vector<std::string> focused;
    m_service->onFocusReported = [&focused](const std::string& program) { focused.push_back(program); };
    const auto focus = [this](const std::string& payload) {
        return call(q(link::kReportFocusMethod), {QString::fromStdString(payload)});
    };
    const std::string featherpad = link::LinkCodec::encode(link::FocusMessage{"featherpad"});

    EXPECT_EQ(focus(featherpad).errorName().toStdString(), "org.freedesktop.DBus.Error.AccessDenied");
    ASSERT_EQ(attach().type(), QDBusMessage::ReplyMessage);
    // The second case has a proper program name but the kind of another message, and is refused
    // for its kind.
    struct Case {
        QDBusMessage answer;
        const char* description;
    } cases[] = {
        {focus(R"({"kind":"focus","version":1,"program":7})"),
         "focus message's \"program\" is not a program name (text of at most 255 bytes, no control "
         "characters)"},
        {focus(R"({"kind":"expansion","version":1,"program":"x"})"), "message is not a focus message"},
        {call(q(link::kReportFocusMethod), {42}), "ReportFocus takes one string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs")
            << c.description;
        EXPECT_EQ(c.answer.errorMessage().toStdString(), c.description);
    }
    EXPECT_TRUE(focused.empty());

    focus(featherpad);
    // An empty name is a valid report, for a field whose program is not known, and has to be
    // passed on like the others.
    focus(link::LinkCodec::encode(link::FocusMessage{""}));
    EXPECT_TRUE(pumpUntil([&focused] { return focused.size() == 2; }));
    EXPECT_EQ(focused, (std::vector<std::string>{"featherpad", ""}));
}

TEST_F(LinkServiceTest, TheClipboardGoesOnlyToAttachedComponentsAndOnlyWhenASnippetPlacesIt)
{
    SignalRecorder recorder;
    ASSERT_TRUE(m_client->connect(QString(), q(link::kObjectPath), q(link::kInterface),
                                  q(link::kClipboardChangedSignal), &recorder, SLOT(record(QString))));
    auto state = sampleState(false);
    m_service->publish(state);
    // clipboardWanted() is also false while the state is still being encoded, so without this wait
    // the check below would prove nothing.
    ASSERT_TRUE(pumpUntil([this] { return !m_service->publishing(); }));
    EXPECT_FALSE(m_service->clipboardWanted());
    state.snippets.front().content = "<{clipboard}>";
    m_service->publish(state);
    // Known once the state is encoded, off the main thread.
    EXPECT_TRUE(pumpUntil([this] { return m_service->clipboardWanted(); }));

    const link::ClipboardMessage first{"first"};
    // Nobody is attached yet, so nothing is sent now, but the service keeps the text for whoever
    // attaches.
    m_service->publishClipboard(first);
    // Attaching later brings the clipboard as it is; the same text again sends nothing.
    ASSERT_EQ(attach().type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(pumpUntil([&] { return recorder.states.size() == 1; }));
    // Were the repeated text sent again, it would be the second message in the recorder, in place
    // of the one without text that the last check expects.
    m_service->publishClipboard(first);
    m_service->publishClipboard(link::ClipboardMessage{std::nullopt});
    ASSERT_TRUE(pumpUntil([&] { return recorder.states.size() == 2; }));
    // Before it attached nothing came: the first message is the one its attaching brought.
    EXPECT_EQ(std::get<link::ClipboardMessage>(link::LinkCodec::decodeClipboard(recorder.states[0])), first);
    EXPECT_EQ(std::get<link::ClipboardMessage>(link::LinkCodec::decodeClipboard(recorder.states[1])),
              link::ClipboardMessage{std::nullopt});
}

TEST_F(LinkServiceTest, QueuesBehindAProcessThatHeldTheNameFirstNamesItAndTakesTheNameWhenItLetsGo)
{
    // The service from SetUp owns the name and must leave the bus before another process can take
    // it.
    m_service.reset();
    QDBusConnection::disconnectFromBus("program");
    QProcess holder;
    // Starts this same test program in its second role, so the platform_link expected below is its
    // own name.
    holder.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kHoldNameArgument), m_address});
    ASSERT_TRUE(holder.waitForReadyRead(kWaitMilliseconds)) << "the holding process did not start";
    // The holder prints this only after it has registered the name, so the service started next is
    // sure to come second.
    ASSERT_EQ(holder.readLine().trimmed().toStdString(), "holding");

    restartService();
    // A taken name does not make start() fail: the service waits in the queue, and ownsName()
    // tells the difference.
    ASSERT_TRUE(m_service->start());
    EXPECT_FALSE(m_service->ownsName());
    const QString expected = QStringLiteral("platform_link (process %1)").arg(holder.processId());
    EXPECT_TRUE(pumpUntil([&] { return m_service->nameHolder() == expected; }))
        << m_service->nameHolder().toStdString();
    // The holder is named in one log line, not again at each look.
    EXPECT_EQ(linesWith(expected.toStdString()), 1U);
    // Calls to the name reach the holder, not the program.
    EXPECT_NE(attach().type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(m_service->componentAttached());

    // End of input ends the holder's read loop and with it the process. The bus then gives the
    // name to the next in the queue, with no second start().
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(kWaitMilliseconds));
    EXPECT_TRUE(pumpUntil([&] { return m_service->ownsName(); }));
    EXPECT_TRUE(m_service->nameHolder().isEmpty());
    EXPECT_EQ(attach().type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(m_service->componentAttached());
}

TEST_F(LinkServiceTest, AFloodOfRefusedCallsLogsAFewLinesAndThenTheirCount)
{
    constexpr int kFloodCalls = 50000;
    const std::string expansion =
        link::LinkCodec::encode(link::ExpansionMessage{*Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301")});
    auto message = QDBusMessage::createMethodCall(q(link::kBusName), q(link::kObjectPath),
                                                  q(link::kInterface), q(link::kReportExpansionMethod));
    message.setArguments({QString::fromStdString(expansion)});
    for (int sent = 0; sent < kFloodCalls; ++sent) {
        // Sends without waiting for an answer, as a round trip for each of the 50000 calls would
        // take far longer.
        ASSERT_TRUE(m_client->send(message));
    }
    // Calls from one connection arrive in order: once the last is answered, all were handled.
    QDBusPendingCall last = m_client->asyncCall(message);
    // Twenty times the usual wait, 100 seconds, because the answer comes only after the whole
    // flood has been handled.
    ASSERT_TRUE(pumpUntil([&] { return last.isFinished(); }, 20 * kWaitMilliseconds));
    EXPECT_EQ(last.reply().errorName().toStdString(), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_TRUE(m_expanded.empty());

    // Read now, because the connection that knows its bus name is dropped below.
    const std::string caller = m_client->baseService().toStdString();
    EXPECT_EQ(linesWith("call from " + caller), static_cast<std::size_t>(LinkRefusalLog::kLinesPerCaller));
    // The rest are counted, and the count is logged once the caller has gone.
    m_client.reset();
    QDBusConnection::disconnectFromBus("component");
    // The one more is the last call, sent with asyncCall. Were kLinesPerCaller 10, the count would
    // be 50001 - 10 = 49991.
    const std::string count = "dropped " + std::to_string(kFloodCalls + 1 - LinkRefusalLog::kLinesPerCaller) +
                              " more link calls from " + caller;
    EXPECT_TRUE(pumpUntil([&] { return linesWith(count) == 1; }));
    // The lines for the caller and the one with the count are all that the log may hold.
    EXPECT_LE(m_log.lines.size(), static_cast<std::size_t>(LinkRefusalLog::kLinesPerCaller) + 1);
}

} // namespace
} // namespace wf

#include "LinkServiceTest.moc"

namespace {

// Holds the program's bus name on the given bus until standard input closes.
int holdLinkName(const QString& address)
{
    // Fails with 1, and without printing "holding", when the bus cannot be reached or the name is
    // already taken; the waiting test then stops at its read.
    QDBusConnection connection = QDBusConnection::connectToBus(address, "holder");
    if (!connection.isConnected() || !connection.registerService(wf::q(wf::link::kBusName))) {
        return 1;
    }
    std::puts("holding");
    // Output to a pipe is buffered, so without the flush the test would wait for a line that has
    // not left this process.
    std::fflush(stdout);
    // Whatever is typed or sent is dropped; only the end of input matters.
    while (std::getchar() != EOF) {
    }
    return 0;
}

} // namespace

// Looks for the holder's role first, before gtest sees the arguments. Otherwise gtest takes its
// own flags out of them, and the application object, which the event loop needs, lives until the
// last test has run.
int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == wf::kHoldNameArgument) {
        QCoreApplication application(argc, argv);
        return holdLinkName(QString::fromLocal8Bit(argv[2]));
    }
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
