/*
 * Serves the program's end of the D-Bus link to the input-method components. start puts the object
 * on the bus and claims the name; handleMessage then sorts incoming calls to their handlers. A
 * caller first goes through attach and admit, which put its bus name into the set of components,
 * and the other methods accept only callers in that set. States, clipboard texts and picker
 * choices leave through the outbox in the order they were queued, and the outcome of a state comes
 * back to this object's thread as a queued call. When a watched caller leaves the bus, detach
 * forgets it.
 */
#include "platform/im/LinkService.h"

#include "link/LinkCodec.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QFile>

#include <optional>
#include <unistd.h>
#include <variant>

namespace wf {

namespace {

QString q(std::string_view text)
{
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// The one string argument of a call, or none when the call has another signature.
std::optional<std::string> payloadOf(const QDBusMessage& message)
{
    // The signature is compared as well as the count, so a single argument of another type, such
    // as a number, is turned away instead of being converted to text.
    if (message.signature() != QLatin1String("s") || message.arguments().size() != 1) {
        return std::nullopt;
    }
    return message.arguments().constFirst().toString().toStdString();
}

// The name the kernel gives a process ("python3"), or empty.
QString processName(uint pid)
{
    // The process may have ended since the bus named it; the file then cannot be opened and the
    // caller falls back to the bare number.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The kernel ends the name with a newline, which trimmed takes off.
    return QString::fromUtf8(comm.read(64)).trimmed();
}

} // namespace

// The outbox and both watchers are built from m_connection, so it has to be initialised before
// them. The first watcher starts without a name: admit and refuse add callers to it as they turn
// up. The second follows the owner of the link's own bus name.
LinkService::LinkService(QDBusConnection connection, SystemLog& log)
    : m_connection(std::move(connection)), m_log(log), m_refusals(log),
      m_outbox(std::make_unique<LinkOutbox>(m_connection)),
      m_watcher(QString(), m_connection, QDBusServiceWatcher::WatchForUnregistration),
      m_nameWatcher(q(link::kBusName), m_connection, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &LinkService::detach);
    connect(&m_nameWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { nameOwnerChanged(newOwner); });
}

// Ending the outbox also joins its thread, so no completion callback can reach this object while
// the rest of it is torn down.
LinkService::~LinkService()
{
    // What is queued still goes out, before the object and the name are given up.
    m_outbox.reset();
    if (m_connection.isConnected()) {
        m_connection.unregisterObject(q(link::kObjectPath));
        m_connection.unregisterService(q(link::kBusName));
    }
}

bool LinkService::start()
{
    if (!m_connection.isConnected()) {
        m_log.write("Wrenfold cannot reach the session bus, so no input method can connect to it: " +
                    m_connection.lastError().message().toStdString());
        return false;
    }
    // The object is served before the name is claimed, so a component that sees the name appear
    // finds something behind it.
    if (!m_connection.registerVirtualObject(q(link::kObjectPath), this)) {
        m_log.write("Wrenfold could not serve " + std::string(link::kObjectPath) + " on the session bus");
        return false;
    }
    // Queued behind a process that holds the name, so it comes to us the moment that one lets go.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim =
        m_connection.interface()->registerService(q(link::kBusName), QDBusConnectionInterface::QueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
    // Being queued is not a failure: it passes this test and is handled below, with start still
    // returning true.
    if (!claim.isValid() || claim.value() == QDBusConnectionInterface::ServiceNotRegistered) {
        m_log.write("Wrenfold could not claim the bus name " + std::string(link::kBusName) +
                    ", so no input method can connect to it: " + claim.error().message().toStdString());
        return false;
    }
    if (claim.value() == QDBusConnectionInterface::ServiceRegistered) {
        // Sets the ownership at once, without waiting for the watcher's notice of the change.
        nameOwnerChanged(m_connection.baseService());
        return true;
    }
    m_log.write(
        "Another process holds the bus name " + std::string(link::kBusName) +
        ", so input methods cannot reach Wrenfold; Wrenfold takes the name once that process lets go");
    // The name watcher reports changes only, so the present holder has to be asked for. The call
    // is asynchronous and does not hold up the start.
    auto* watcher = new QDBusPendingCallWatcher(
        m_connection.interface()->asyncCall(QStringLiteral("GetNameOwner"), q(link::kBusName)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<QString> owner = *done;
        done->deleteLater();
        // By the time the answer comes, the name may have become ours or its holder may already be
        // known; the answer is then dropped.
        if (owner.isValid() && !m_ownsName && m_nameHolder.isEmpty()) {
            nameOwnerChanged(owner.value());
        }
    });
    return true;
}

// Takes in the name's new owner, given as a unique bus name or empty when nobody holds it.
// Listeners may hear of one change twice: here with the holder still blank, and again from
// lookUpHolder once it has a description.
void LinkService::nameOwnerChanged(const QString& newOwner)
{
    // Makes the answers to lookups started for an earlier owner stale.
    ++m_holderGeneration;
    const bool owns = !newOwner.isEmpty() && newOwner == m_connection.baseService();
    // Tested before m_nameHolder is cleared below: a holder known until now means the name was
    // taken from us or never ours, so getting it is worth a line. An ordinary start, with no
    // holder before, logs nothing here.
    if (owns && !m_ownsName && !m_nameHolder.isEmpty()) {
        m_log.write("Wrenfold now holds the bus name " + std::string(link::kBusName) +
                    ": input methods can reach it again");
    }
    m_ownsName = owns;
    m_nameHolder.clear();
    if (!owns && !newOwner.isEmpty()) {
        lookUpHolder(newOwner);
    }
    emit nameHolderChanged();
}

// Finds a description of the process behind a unique bus name in two steps: the bus daemon gives
// the process id, and /proc gives the name for it.
void LinkService::lookUpHolder(const QString& uniqueName)
{
    auto* watcher = new QDBusPendingCallWatcher(
        m_connection.interface()->asyncCall(QStringLiteral("GetConnectionUnixProcessID"), uniqueName), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, uniqueName, generation = m_holderGeneration](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> pid = *done;
                done->deleteLater();
                // The owner changed while the question was under way. If the lookup for one owner
                // started at generation 1 and another owner raised it to 2, the first answer must
                // not name the wrong process.
                if (generation != m_holderGeneration) {
                    return;
                }
                // Falls back in steps: with id 812 and the name python3 the text is "python3
                // (process 812)", without a name "process 812", and without an id the unique bus
                // name stands in.
                const QString name = pid.isValid() ? processName(pid.value()) : QString();
                if (!pid.isValid()) {
                    m_nameHolder = QStringLiteral("the program on bus connection %1").arg(uniqueName);
                } else if (name.isEmpty()) {
                    m_nameHolder = QStringLiteral("process %1").arg(pid.value());
                } else {
                    m_nameHolder = QStringLiteral("%1 (process %2)").arg(name).arg(pid.value());
                }
                m_log.write("The bus name " + std::string(link::kBusName) + " is held by " +
                            m_nameHolder.toStdString());
                emit nameHolderChanged();
            });
}

void LinkService::publish(const link::StateMessage& state)
{
    // The closure keeps its own copy, because it runs later on the outbox's thread, when the
    // caller's state may be gone.
    publish([state] { return state; });
}

// Hands the building of the state to the outbox's thread. build therefore must not use data that
// another thread may change meanwhile, and what it captures has to live until it has run.
void LinkService::publish(std::function<link::StateMessage()> build)
{
    // Raised here and lowered in stateEncoded. The outbox reports unchanged states too, so the two
    // stay in balance.
    ++m_statesInFlight;
    m_outbox->publishState(std::move(build), [this](bool changed, bool clipboardWanted) {
        // The report arrives on the outbox's thread; the queued call carries it over to this
        // object's thread, where the members and signals are used.
        QMetaObject::invokeMethod(
            this, [this, changed, clipboardWanted] { stateEncoded(changed, clipboardWanted); },
            Qt::QueuedConnection);
    });
}

void LinkService::stateEncoded(bool changed, bool clipboardWanted)
{
    --m_statesInFlight;
    // For an unchanged state clipboardWanted is false whatever the snippets hold, so without the
    // test of changed, publishing the same state twice would switch the interest off.
    if (changed && clipboardWanted != m_clipboardWanted) {
        m_clipboardWanted = clipboardWanted;
        emit clipboardInterestChanged();
    }
    // Emitted for an unchanged state as well, so whoever waits for a publish to finish is not left
    // waiting.
    emit statePublished();
}

void LinkService::publishClipboard(const link::ClipboardMessage& clipboard)
{
    std::string payload = link::LinkCodec::encode(clipboard);
    if (payload == m_clipboardPayload) {
        return;
    }
    // Kept after sending, so that admit can give it to a component that attaches later.
    m_clipboardPayload = std::move(payload);
    // Only to the attached components: the clipboard may hold a secret.
    for (const auto& component : std::as_const(m_components)) {
        m_outbox->sendClipboard(component, m_clipboardPayload);
    }
}

QString LinkService::introspect(const QString&) const
{
    // The placeholders are numbered in the order of the arguments below, so a new member needs
    // both in step. Attach is the one method described with an answer; the other four carry the
    // NoReply annotation.
    return QStringLiteral("<interface name=\"%1\">"
                          "<method name=\"%2\"><arg name=\"hello\" type=\"s\" direction=\"in\"/>"
                          "<arg name=\"state\" type=\"s\" direction=\"out\"/></method>"
                          "<method name=\"%3\"><arg name=\"expansion\" type=\"s\" direction=\"in\"/>"
                          "<annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/></method>"
                          "<signal name=\"%4\"><arg name=\"state\" type=\"s\"/></signal>"
                          "<method name=\"%5\"><arg name=\"request\" type=\"s\" direction=\"in\"/>"
                          "<annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/></method>"
                          "<signal name=\"%6\"><arg name=\"choice\" type=\"s\"/></signal>"
                          "<method name=\"%7\"><arg name=\"focus\" type=\"s\" direction=\"in\"/>"
                          "<annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/></method>"
                          "<signal name=\"%8\"><arg name=\"clipboard\" type=\"s\"/></signal>"
                          "<method name=\"%9\"><arg name=\"request\" type=\"s\" direction=\"in\"/>"
                          "<annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/></method>"
                          "</interface>")
        .arg(q(link::kInterface), q(link::kAttachMethod), q(link::kReportExpansionMethod),
             q(link::kStateChangedSignal), q(link::kOpenPickerMethod), q(link::kPickerChoiceSignal),
             q(link::kReportFocusMethod), q(link::kClipboardChangedSignal), q(link::kOpenFillInMethod));
}

bool LinkService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    // Introspection and the rest of the standard interfaces are Qt's to answer.
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != q(link::kInterface)) {
        return false;
    }
    if (message.member() == q(link::kAttachMethod)) {
        attach(message);
    } else if (message.member() == q(link::kReportExpansionMethod)) {
        report(message);
    } else if (message.member() == q(link::kOpenPickerMethod)) {
        requestPicker(message);
    } else if (message.member() == q(link::kOpenFillInMethod)) {
        requestFillIn(message);
    } else if (message.member() == q(link::kReportFocusMethod)) {
        reportFocus(message);
    } else {
        // An unknown member of our own interface is answered and counted here, like other
        // refusals.
        refuse(message, kUnknownMethod,
               QStringLiteral("no method %1.%2").arg(message.interface(), message.member()));
    }
    // True tells Qt that the message is dealt with, refusals included; otherwise Qt would answer
    // it with an error of its own.
    return true;
}

// First half of attaching: checks the hello, then asks the bus daemon for the caller's user id.
// The caller is not a component yet when this returns; admit finishes the work when the answer is
// in.
void LinkService::attach(const QDBusMessage& call)
{
    const auto payload = payloadOf(call);
    if (!payload) {
        refuse(call, kInvalidArgs, QStringLiteral("Attach takes one string"));
        return;
    }
    auto hello = link::LinkCodec::decodeHello(*payload);
    if (const auto* error = std::get_if<link::LinkError>(&hello)) {
        refuse(call, kInvalidArgs, QString::fromStdString(error->description));
        return;
    }
    const QString component = QString::fromStdString(std::get<link::HelloMessage>(hello).component);
    // The bus daemon says whose process the caller is; the answer comes back later.
    auto* watcher = new QDBusPendingCallWatcher(
        m_connection.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), call.service()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, call, component](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> uid = *done;
                done->deleteLater();
                // A failed lookup counts as another user, so the caller is refused.
                admit(call, component, uid.isValid() && uid.value() == ::getuid());
            });
    // Keeps Qt from answering when the handler returns; the reply goes out later, from the outbox
    // or from refuse. The closure above holds a copy of the call for it.
    call.setDelayedReply(true);
}

void LinkService::admit(const QDBusMessage& call, const QString& component, bool sameUser)
{
    if (!sameUser) {
        refuse(call, kAccessDenied, QStringLiteral("only the user's own input method may attach"));
        return;
    }
    // The unique bus name is the key that admittedMessage looks up later, and watching it lets
    // detach remove it when the connection ends.
    m_components.insert(call.service());
    m_watcher.addWatchedService(call.service());
    m_log.write("Wrenfold input method attached: " + component.toStdString());
    // After the states queued before it; a component that attaches later learns the clipboard too.
    m_outbox->answerAttach(call, m_clipboardPayload);
    // The interest itself may be the same, but the clipboard relay also tests whether a component
    // is attached, so it has to look again now.
    emit clipboardInterestChanged();
    if (onAttachmentChanged) {
        onAttachmentChanged();
    }
}

// The common gate of the calls that follow an Attach: returns the decoded message, or none after
// refusing the call. The order matters: the caller is checked first, so the payload of one that is
// not attached is never decoded.
template <typename Message>
std::optional<Message>
LinkService::admittedMessage(const QDBusMessage& call, const char* may,
                             std::variant<Message, link::LinkError> (*decode)(std::string_view))
{
    if (!m_components.contains(call.service())) {
        refuse(call, kAccessDenied,
               QStringLiteral("only an attached input method may %1").arg(QLatin1String(may)));
        return std::nullopt;
    }
    const auto payload = payloadOf(call);
    if (!payload) {
        refuse(call, kInvalidArgs, QStringLiteral("%1 takes one string").arg(call.member()));
        return std::nullopt;
    }
    auto message = decode(*payload);
    if (const auto* error = std::get_if<link::LinkError>(&message)) {
        refuse(call, kInvalidArgs, QString::fromStdString(error->description));
        return std::nullopt;
    }
    // The empty reply confirms that the message was accepted, not that anything came of it: it is
    // sent before the handler acts.
    if (call.isReplyRequired()) {
        m_connection.send(call.createReply());
    }
    return std::get<Message>(std::move(message));
}

void LinkService::report(const QDBusMessage& call)
{
    const auto expansion = admittedMessage(call, "report expansions", &link::LinkCodec::decodeExpansion);
    // The undo case has its own inner test, so with no onUndo set an undone expansion is ignored
    // and does not fall through to be reported as a new one.
    if (expansion && expansion->undone) {
        if (onUndo) {
            onUndo(expansion->snippetId);
        }
    } else if (expansion && onExpansion) {
        onExpansion(expansion->snippetId);
    }
}

void LinkService::requestPicker(const QDBusMessage& call)
{
    const auto request = admittedMessage(call, "open the picker", &link::LinkCodec::decodePickerRequest);
    // With no callback set the request ends here, though the caller may already have had its empty
    // reply.
    if (request && onPickerRequested) {
        onPickerRequested(*request);
    }
}

void LinkService::requestFillIn(const QDBusMessage& call)
{
    const auto request = admittedMessage(call, "open a fill-in form", &link::LinkCodec::decodeFillInRequest);
    if (request && onFillInRequested) {
        onFillInRequested(*request);
    }
}

void LinkService::reportFocus(const QDBusMessage& call)
{
    const auto focus = admittedMessage(call, "report the focus", &link::LinkCodec::decodeFocus);
    if (focus && onFocusReported) {
        onFocusReported(focus->program);
    }
}

void LinkService::sendPickerChoice(const link::PickerChoiceMessage& choice)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(q(link::kObjectPath), q(link::kInterface), q(link::kPickerChoiceSignal));
    signal << QString::fromStdString(link::LinkCodec::encode(choice));
    // Sent through the outbox, so a choice goes out after the states queued before it.
    m_outbox->send(signal);
}

void LinkService::refuse(const QDBusMessage& call, const QString& errorName, const QString& why)
{
    // True on the first refusal of a caller. Watching it from then on brings detach when it
    // leaves, which drops its tally even if it never attached.
    if (m_refusals.refused(call.service(), "Wrenfold dropped a " + call.member().toStdString() +
                                               " call from " + call.service().toStdString() + ": " +
                                               why.toStdString())) {
        m_watcher.addWatchedService(call.service());
    }
    // A caller that asked for no reply gets none; for it the log is the only trace.
    if (!call.isReplyRequired()) {
        return;
    }
    m_connection.send(call.createErrorReply(errorName, why));
}

// Runs for whichever watched caller leaves the bus, an attached component or one that was only
// refused.
void LinkService::detach(const QString& uniqueName)
{
    m_watcher.removeWatchedService(uniqueName);
    m_refusals.callerGone(uniqueName);
    // Only a caller that was attached gets past this; for one merely refused, dropping the watch
    // and the tally is enough.
    if (m_components.remove(uniqueName)) {
        m_log.write("Wrenfold input method detached: " + uniqueName.toStdString());
        // With the last component gone, the clipboard relay forgets what it sent, so it reads the
        // clipboard afresh for the next one.
        emit clipboardInterestChanged();
        if (onAttachmentChanged) {
            onAttachmentChanged();
        }
    }
}

} // namespace wf
