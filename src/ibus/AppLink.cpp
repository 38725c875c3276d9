/*
 * Runs a chain of GDBus callbacks, each starting the next: busReady subscribes to the signals and
 * watches the name, nameAppeared asks which user runs its owner, ownerUserKnown sends Attach, and
 * attached sets m_trusted and hands on the first state. From then on m_owner and m_trusted gate
 * both directions, through payloadFromOwner for signals coming in and tell for calls going out. A
 * new owner or a vanished name clears the trust, and the chain starts again at nameAppeared.
 */
#include "ibus/AppLink.h"

#include "link/LinkCodec.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>
#include <variant>

namespace wf::ibus {

namespace {

// GDBus takes C strings, and a string_view need not end in a null byte. The temporary this returns
// lives until the end of the full call expression it is used in.
std::string str(std::string_view view)
{
    return std::string(view);
}

void warn(const std::string& line)
{
    std::fprintf(stderr, "wrenfold-ibus: %s\n", line.c_str());
}

} // namespace

// Returns before there is a connection: m_connection stays null until busReady runs from the main
// loop. GDBus holds the bare this pointer, so the object must stay at one address.
AppLink::AppLink(Callbacks callbacks) : m_callbacks(std::move(callbacks)), m_cancellable(g_cancellable_new())
{
    g_bus_get(G_BUS_TYPE_SESSION, m_cancellable, &AppLink::busReady, this);
}

AppLink::~AppLink()
{
    // Answers still under way find the cancellable cancelled and do not touch this object.
    g_cancellable_cancel(m_cancellable);
    // The ids are still 0 if busReady never got a connection. The signal subscriptions are removed
    // through m_connection, so its reference is released only after them.
    if (m_watch != 0) {
        g_bus_unwatch_name(m_watch);
    }
    if (m_clipboardSubscription != 0) {
        g_dbus_connection_signal_unsubscribe(m_connection, m_clipboardSubscription);
    }
    if (m_subscription != 0) {
        g_dbus_connection_signal_unsubscribe(m_connection, m_subscription);
    }
    if (m_choiceSubscription != 0) {
        g_dbus_connection_signal_unsubscribe(m_connection, m_choiceSubscription);
    }
    g_clear_object(&m_connection);
    g_object_unref(m_cancellable);
}

void AppLink::busReady(GObject*, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    if (!connection) {
        // After a cancel, self may already be destroyed, so this path frees the error and reads
        // nothing through self.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            warn(std::string("cannot reach the session bus, so snippets will not expand: ") + error->message);
        }
        g_error_free(error);
        return;
    }
    auto* link = static_cast<AppLink*>(self);
    // The reference from g_bus_get_finish passes to m_connection, and the destructor gives it
    // back. The variable link does not hide the namespace in link::kBusName, because lookup before
    // :: ignores variables.
    link->m_connection = connection;
    const std::string name = str(link::kBusName);
    link->m_subscription = g_dbus_connection_signal_subscribe(
        connection, name.c_str(), str(link::kInterface).c_str(), str(link::kStateChangedSignal).c_str(),
        str(link::kObjectPath).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &AppLink::stateSignal, link,
        nullptr);
    link->m_choiceSubscription = g_dbus_connection_signal_subscribe(
        connection, name.c_str(), str(link::kInterface).c_str(), str(link::kPickerChoiceSignal).c_str(),
        str(link::kObjectPath).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &AppLink::pickerChoiceSignal, link,
        nullptr);
    link->m_clipboardSubscription = g_dbus_connection_signal_subscribe(
        connection, name.c_str(), str(link::kInterface).c_str(), str(link::kClipboardChangedSignal).c_str(),
        str(link::kObjectPath).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &AppLink::clipboardSignal, link,
        nullptr);
    // GDBus reports the name's present status once after this call, so nameAppeared or
    // nameVanished also runs when nothing changes afterwards.
    link->m_watch =
        g_bus_watch_name_on_connection(connection, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &AppLink::nameAppeared, &AppLink::nameVanished, link, nullptr);
}

void AppLink::nameAppeared(GDBusConnection* connection, const gchar*, const gchar* owner, gpointer self)
{
    auto* link = static_cast<AppLink*>(self);
    // Trust belongs to one owner, so it ends before m_owner takes the new name. Otherwise tell
    // would send to a process that has not passed the user check.
    if (link->m_trusted) {
        link->m_trusted = false;
        link->m_callbacks.disconnected();
    }
    link->m_owner = owner;
    // The bus daemon says whose process the owner is, before it hears anything from us.
    g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetConnectionUnixUser", g_variant_new("(s)", owner),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kAttachTimeoutMilliseconds,
                           link->m_cancellable, &AppLink::ownerUserKnown, new OwnerCall{link, owner});
}

// Clearing m_owner also outdates answers still under way, since their OwnerCall no longer matches.
// The disconnected callback runs here outside any try block, so it must be set and must not throw.
void AppLink::nameVanished(GDBusConnection*, const gchar*, gpointer self)
{
    auto* link = static_cast<AppLink*>(self);
    link->m_owner.clear();
    link->m_trusted = false;
    link->m_callbacks.disconnected();
}

// Gives the caller a reply it must unref, or null when there is nothing to act on. If :1.40 was
// asked and :1.57 owns the name by the time the answer comes, the reply is released and even an
// error stays silent, because it says nothing about :1.57.
GVariant* AppLink::answerForOwner(GObject* source, GAsyncResult* result, OwnerCall* call, const char* what)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        // Cancelled: the link is gone, and so may be the object.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && call->owner == call->link->m_owner) {
            warn(std::string(what) + ": " + error->message);
            call->link->m_callbacks.disconnected();
        }
        g_error_free(error);
        return nullptr;
    }
    if (call->owner != call->link->m_owner) {
        g_variant_unref(reply);
        return nullptr;
    }
    return reply;
}

void AppLink::ownerUserKnown(GObject* source, GAsyncResult* result, gpointer pending)
{
    // Takes over the OwnerCall allocated for this request, so every return below frees it, the
    // cancelled one included.
    const std::unique_ptr<OwnerCall> call(static_cast<OwnerCall*>(pending));
    GVariant* reply =
        answerForOwner(source, result, call.get(), "the bus does not say which user runs Wrenfold");
    if (!reply) {
        return;
    }
    guint32 uid = 0;
    g_variant_get(reply, "(u)", &uid);
    g_variant_unref(reply);
    AppLink* link = call->link;
    // For another user's process the chain stops here: m_trusted stays false, so its signals are
    // dropped and tell sends it nothing.
    if (uid != ::getuid()) {
        warn("not attaching to " + call->owner + ", which holds " + str(link::kBusName) +
             ": it runs as user " + std::to_string(uid) + ", not as this user");
        return;
    }
    const std::string hello = link::LinkCodec::encode(link::HelloMessage{"ibus"});
    // Addressed to the unique name just checked, not to kBusName, which could pass to another
    // process in the meantime. The next step gets its own OwnerCall, as this one is freed on
    // return.
    g_dbus_connection_call(G_DBUS_CONNECTION(source), call->owner.c_str(), str(link::kObjectPath).c_str(),
                           str(link::kInterface).c_str(), str(link::kAttachMethod).c_str(),
                           g_variant_new("(s)", hello.c_str()), G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kAttachTimeoutMilliseconds, link->m_cancellable,
                           &AppLink::attached, new OwnerCall{link, call->owner});
}

void AppLink::attached(GObject* source, GAsyncResult* result, gpointer pending)
{
    const std::unique_ptr<OwnerCall> call(static_cast<OwnerCall*>(pending));
    GVariant* reply = answerForOwner(source, result, call.get(), "Wrenfold did not accept the engine");
    if (!reply) {
        return;
    }
    const gchar* payload = nullptr;
    g_variant_get(reply, "(&s)", &payload);
    // Set before the state is handed on, so that a call the stateChanged callback makes through
    // tell is not dropped.
    call->link->m_trusted = true;
    call->link->acceptState(payload);
    // The payload points into the reply, so the reply must outlive acceptState. That method
    // catches standard exceptions, so they do not skip this release.
    g_variant_unref(reply);
}

// The returned pointer borrows from parameters and is valid only as long as they are.
const gchar* AppLink::payloadFromOwner(const gchar* sender, GVariant* parameters, const char* what) const
{
    // GDBus passes the sender's unique name even though the subscription was made by kBusName, so
    // it compares directly with m_owner. Signals that arrive before attached has run are dropped
    // too; the answer to Attach brings the state then. The null test must come before the
    // comparison with a std::string.
    if (!m_trusted || sender == nullptr || m_owner != sender) {
        warn(std::string("dropped a ") + what + " message from " + (sender ? sender : "nobody") +
             ", which is not the attached owner of " + str(link::kBusName));
        return nullptr;
    }
    // The subscription does not filter by signature, and g_variant_get requires a value that
    // matches its format string.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
        warn(std::string("dropped a ") + what + " message whose signature is not (s)");
        return nullptr;
    }
    const gchar* payload = nullptr;
    g_variant_get(parameters, "(&s)", &payload);
    return payload;
}

void AppLink::stateSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self)
{
    auto* link = static_cast<AppLink*>(self);
    if (const gchar* payload = link->payloadFromOwner(sender, parameters, "state")) {
        link->acceptState(payload);
    }
}

void AppLink::clipboardSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self)
{
    auto* link = static_cast<AppLink*>(self);
    const gchar* payload = link->payloadFromOwner(sender, parameters, "clipboard");
    if (!payload) {
        return;
    }
    // Called from GDBus: nothing may be thrown back into it.
    try {
        link->m_callbacks.clipboardChanged(payload);
    } catch (const std::exception& error) {
        warn(std::string("dropped Wrenfold's clipboard message: ") + error.what());
    }
}

void AppLink::pickerChoiceSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer self)
{
    auto* link = static_cast<AppLink*>(self);
    const gchar* payload = link->payloadFromOwner(sender, parameters, "picker choice");
    if (!payload) {
        return;
    }
    // Called from GDBus: nothing may be thrown back into it.
    try {
        auto decoded = link::LinkCodec::decodePickerChoice(payload);
        // A payload that does not decode is an ordinary result, not an exception, so it is handled
        // before std::get asks for the message.
        if (auto* error = std::get_if<link::LinkError>(&decoded)) {
            warn("dropped Wrenfold's picker choice: " + error->description);
            return;
        }
        link->m_callbacks.pickerChosen(std::move(std::get<link::PickerChoiceMessage>(decoded)));
    } catch (const std::exception& error) {
        warn(std::string("dropped Wrenfold's picker choice: ") + error.what());
    }
}

// Returns at once. The user's choice arrives later through pickerChoiceSignal, and without an
// attached owner the request is dropped silently.
void AppLink::openPicker(const link::PickerRequestMessage& request)
{
    tell(link::kOpenPickerMethod, link::LinkCodec::encode(request));
}

void AppLink::openFillIn(const link::FillInRequestMessage& request)
{
    tell(link::kOpenFillInMethod, link::LinkCodec::encode(request));
}

// Shared by attached and stateSignal, so the first state and later changes take the same path.
void AppLink::acceptState(const char* payload)
{
    // Called from GDBus: nothing may be thrown back into it.
    try {
        m_callbacks.stateChanged(payload);
    } catch (const std::exception& error) {
        warn(std::string("dropped Wrenfold's state message: ") + error.what());
    }
}

void AppLink::reportExpansion(const Uuid& snippetId, bool undone)
{
    tell(link::kReportExpansionMethod, link::LinkCodec::encode(link::ExpansionMessage{snippetId, undone}));
}

void AppLink::reportFocus(const std::string& program)
{
    // A name that isProgramName refuses is sent as an empty one, not held back, so the program
    // still hears that the focus moved.
    tell(link::kReportFocusMethod,
         link::LinkCodec::encode(link::FocusMessage{link::LinkCodec::isProgramName(program) ? program : ""}));
}

void AppLink::tell(std::string_view method, const std::string& payload)
{
    if (!m_trusted || !m_connection) {
        return;
    }
    // With no callback, GDBus marks the message as wanting no reply, so a failed call goes
    // unnoticed here. The call goes to the attached owner's unique name and does not start the
    // program.
    g_dbus_connection_call(m_connection, m_owner.c_str(), str(link::kObjectPath).c_str(),
                           str(link::kInterface).c_str(), str(method).c_str(),
                           g_variant_new("(s)", payload.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           -1, nullptr, nullptr, nullptr);
}

} // namespace wf::ibus
