/*
 * Admits input-method components over D-Bus, keeps them supplied with the encoded state and
 * clipboard text, and passes their reports to the owner's callbacks. A call enters through
 * handleMessage; attach asks the bus for the caller's user id and admit finishes the job later,
 * adding the caller's unique bus name to m_components. The other calls pass through
 * admittedMessage, which turns away callers not in that set. The last encoded payloads are kept,
 * both to skip sending unchanged ones and to serve a component that attaches later. detach drops a
 * component once its name leaves the bus.
 */
#include "platform/im/LinkService.h"

#include "engine/Template.h"
#include "link/LinkCodec.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>
#include <optional>
#include <unistd.h>
#include <variant>

namespace wf {

namespace {

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// The one string argument of a call, or none when the call has another signature.
std::optional<std::string> payloadOf(const QDBusMessage& message)
{
    if (message.signature() != QLatin1String("s") || message.arguments().size() != 1) {
        return std::nullopt;
    }
    return message.arguments().constFirst().toString().toStdString();
}

} // namespace

// The first payload is an encoded default state, so a component that attaches before the first
// publish still gets a well-formed answer. The watcher starts with no names; admit adds them one
// by one.
LinkService::LinkService(QDBusConnection connection, SystemLog& log)
    : m_connection(std::move(connection)), m_log(log),
      m_statePayload(link::LinkCodec::encode(link::StateMessage{})),
      m_watcher(QString(), m_connection, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &LinkService::detach);
}

LinkService::~LinkService()
{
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
    // The object goes up before the name is claimed, so a component that sees the name appear can
    // call at once.
    if (!m_connection.registerVirtualObject(q(link::kObjectPath), this)) {
        m_log.write("Wrenfold could not serve " + std::string(link::kObjectPath) + " on the session bus");
        return false;
    }
    if (!m_connection.registerService(q(link::kBusName))) {
        m_log.write("Wrenfold could not claim the bus name " + std::string(link::kBusName) +
                    " (another Wrenfold holds it?): " + m_connection.lastError().message().toStdString());
        return false;
    }
    return true;
}

void LinkService::publish(const link::StateMessage& state)
{
    // The encoded text is what gets compared, so a change that the encoding does not carry sends
    // nothing.
    std::string payload = link::LinkCodec::encode(state);
    if (payload == m_statePayload) {
        return;
    }
    m_statePayload = std::move(payload);
    const bool wanted = std::any_of(state.snippets.begin(), state.snippets.end(),
                                    [](const Snippet& snippet) { return Template::placesClipboard(snippet.content); });
    if (wanted != m_clipboardWanted) {
        // Set before the signal, because listeners such as the clipboard relay read it through
        // clipboardWanted while the signal runs.
        m_clipboardWanted = wanted;
        emit clipboardInterestChanged();
    }
    broadcast(link::kStateChangedSignal, m_statePayload);
}

void LinkService::publishClipboard(const link::ClipboardMessage& clipboard)
{
    std::string payload = link::LinkCodec::encode(clipboard);
    if (payload == m_clipboardPayload) {
        return;
    }
    // Kept even with no component attached: the loop below then sends nothing, and admit hands the
    // payload to the next one that attaches.
    m_clipboardPayload = std::move(payload);
    for (const auto& component : std::as_const(m_components)) {
        sendClipboard(component);
    }
}

void LinkService::sendClipboard(const QString& component)
{
    // Only to the attached components: the clipboard may hold a secret.
    QDBusMessage signal = QDBusMessage::createTargetedSignal(component, q(link::kObjectPath), q(link::kInterface),
                                                             q(link::kClipboardChangedSignal));
    signal << QString::fromStdString(m_clipboardPayload);
    m_connection.send(signal);
}

void LinkService::broadcast(std::string_view signalName, const std::string& payload)
{
    QDBusMessage signal = QDBusMessage::createSignal(q(link::kObjectPath), q(link::kInterface), q(signalName));
    signal << QString::fromStdString(payload);
    m_connection.send(signal);
}

QString LinkService::introspect(const QString&) const
{
    // The numbered places are filled in the order of the arguments below, so %4 is the state
    // signal and %7 the focus report; the two orders must stay in step.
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
                          "</interface>")
        .arg(q(link::kInterface), q(link::kAttachMethod), q(link::kReportExpansionMethod),
             q(link::kStateChangedSignal), q(link::kOpenPickerMethod), q(link::kPickerChoiceSignal),
             q(link::kReportFocusMethod), q(link::kClipboardChangedSignal));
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
    } else if (message.member() == q(link::kReportFocusMethod)) {
        reportFocus(message);
    } else {
        refuse(message, kUnknownMethod, QStringLiteral("no method %1.%2").arg(message.interface(), message.member()));
    }
    return true;
}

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
    // This name serves the log only; from here on the component is known by its unique bus name,
    // call.service().
    const QString component = QString::fromStdString(std::get<link::HelloMessage>(hello).component);
    // The bus daemon says whose process the caller is; the answer comes back later.
    auto* watcher = new QDBusPendingCallWatcher(
        m_connection.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), call.service()), this);
    // The lambda holds its own copy of the call, which it needs after attach has returned. A
    // failed lookup, such as for a caller that has left the bus, counts as another user.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, call, component](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> uid = *done;
        done->deleteLater();
        admit(call, component, uid.isValid() && uid.value() == ::getuid());
    });
    // The answer leaves from admit once the user id is known, so the call is marked as replied to
    // later.
    call.setDelayedReply(true);
}

void LinkService::admit(const QDBusMessage& call, const QString& component, bool sameUser)
{
    if (!sameUser) {
        refuse(call, kAccessDenied, QStringLiteral("only the user's own input method may attach"));
        return;
    }
    // Entered before anything is sent or signalled, so componentAttached is already true for the
    // listeners below.
    m_components.insert(call.service());
    m_watcher.addWatchedService(call.service());
    m_log.write("Wrenfold input method attached: " + component.toStdString());
    // The state goes first: messages from one sender to one receiver keep their order on the bus,
    // so the component has the snippets before the clipboard text.
    m_connection.send(call.createReply(QString::fromStdString(m_statePayload)));
    // A component that attaches later learns the clipboard too.
    if (!m_clipboardPayload.empty()) {
        sendClipboard(call.service());
    }
    // With a snippet that places the clipboard, the relay reads it here when the first component
    // arrives. For a second one it finds the same change count and sends nothing, which is why the
    // stored payload went out above.
    emit clipboardInterestChanged();
    if (onAttachmentChanged) {
        onAttachmentChanged();
    }
}

template <typename Message>
std::optional<Message> LinkService::admittedMessage(const QDBusMessage& call, const char* may,
                                                    std::variant<Message, link::LinkError> (*decode)(std::string_view))
{
    // Membership is tested before the payload is looked at, so a caller that is not attached gets
    // the same refusal whatever it sends.
    if (!m_components.contains(call.service())) {
        refuse(call, kAccessDenied, QStringLiteral("only an attached input method may %1").arg(QLatin1String(may)));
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
    // Acknowledged before the owner's callback runs, so the component does not wait for that work.
    if (call.isReplyRequired()) {
        m_connection.send(call.createReply());
    }
    return std::get<Message>(std::move(message));
}

void LinkService::report(const QDBusMessage& call)
{
    // The decoder fixes the message type. Without a callback the report is still checked and
    // acknowledged, then dropped.
    const auto expansion = admittedMessage(call, "report expansions", &link::LinkCodec::decodeExpansion);
    if (expansion && onExpansion) {
        onExpansion(expansion->snippetId);
    }
}

void LinkService::requestPicker(const QDBusMessage& call)
{
    const auto request = admittedMessage(call, "open the picker", &link::LinkCodec::decodePickerRequest);
    if (request && onPickerRequested) {
        onPickerRequested(*request);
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
    // Encoded and sent each time, with no comparison to the last choice: choosing the same snippet
    // twice in a row must send it twice.
    signal << QString::fromStdString(link::LinkCodec::encode(choice));
    m_connection.send(signal);
}

void LinkService::refuse(const QDBusMessage& call, const QString& errorName, const QString& why)
{
    m_log.write("Wrenfold dropped a " + call.member().toStdString() + " call from " + call.service().toStdString() +
                ": " + why.toStdString());
    // A caller that asked for no reply gets none; the log line above is then the only trace.
    if (!call.isReplyRequired()) {
        return;
    }
    m_connection.send(call.createErrorReply(errorName, why));
}

void LinkService::detach(const QString& uniqueName)
{
    m_watcher.removeWatchedService(uniqueName);
    // Removed before the listeners run, so with the last component gone componentAttached is
    // false: the relay forgets its change count and reads the clipboard afresh at the next attach
    // that wants it.
    if (m_components.remove(uniqueName)) {
        m_log.write("Wrenfold input method detached: " + uniqueName.toStdString());
        emit clipboardInterestChanged();
        if (onAttachmentChanged) {
            onAttachmentChanged();
        }
    }
}

} // namespace wf
