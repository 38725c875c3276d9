// clang-format off
// IBus first: Qt's "signals" keyword would break the GIO headers it brings.
#include <ibus.h>
// clang-format on

#include "ui/IbusEngineLookup.h"

#include <utility>

namespace wf {

namespace {

// One question in flight: the connection to the daemon's bus, and the bound on the whole of it.
class Lookup {
public:
    Lookup(std::string engineName, std::function<void(bool)> done)
        : m_engineName(std::move(engineName)), m_done(std::move(done)), m_cancellable(g_cancellable_new())
    {
    }

    ~Lookup()
    {
        if (m_timeout != 0) {
            g_source_remove(m_timeout);
        }
        if (m_connection) {
            g_dbus_connection_close(m_connection, nullptr, nullptr, nullptr);
            g_object_unref(m_connection);
        }
        g_object_unref(m_cancellable);
    }

    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    void start(const char* address)
    {
        m_timeout = g_timeout_add(IbusEngineLookup::kAnswerMilliseconds, &Lookup::onTimeout, this);
        g_dbus_connection_new_for_address(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, m_cancellable, &Lookup::onConnected, this);
    }

private:
    // Each path through the question ends here, once: the lookup is gone afterwards.
    void finish(bool found)
    {
        const auto done = std::move(m_done);
        delete this;
        done(found);
    }

    static gboolean onTimeout(gpointer data)
    {
        auto* lookup = static_cast<Lookup*>(data);
        lookup->m_timeout = 0;
        // The pending call then ends as cancelled, and finishes the lookup.
        g_cancellable_cancel(lookup->m_cancellable);
        return G_SOURCE_REMOVE;
    }

    static void onConnected(GObject*, GAsyncResult* result, gpointer data)
    {
        auto* lookup = static_cast<Lookup*>(data);
        lookup->m_connection = g_dbus_connection_new_for_address_finish(result, nullptr);
        if (!lookup->m_connection) {
            lookup->finish(false);
            return;
        }
        const gchar* names[] = {lookup->m_engineName.c_str(), nullptr};
        g_dbus_connection_call(lookup->m_connection, IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, IBUS_INTERFACE_IBUS,
                               "GetEnginesByNames", g_variant_new("(^as)", names), G_VARIANT_TYPE("(av)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, lookup->m_cancellable, &Lookup::onAnswer, lookup);
    }

    static void onAnswer(GObject*, GAsyncResult* result, gpointer data)
    {
        auto* lookup = static_cast<Lookup*>(data);
        GVariant* reply = g_dbus_connection_call_finish(lookup->m_connection, result, nullptr);
        bool found = false;
        if (reply) {
            GVariant* engines = g_variant_get_child_value(reply, 0);
            found = g_variant_n_children(engines) > 0;
            g_variant_unref(engines);
            g_variant_unref(reply);
        }
        lookup->finish(found);
    }

    std::string m_engineName;
    std::function<void(bool)> m_done;
    GCancellable* m_cancellable;
    GDBusConnection* m_connection = nullptr;
    guint m_timeout = 0;
};

} // namespace

void IbusEngineLookup::find(const std::string& engineName, std::function<void(bool)> done)
{
    // The daemon's bus address: IBUS_ADDRESS, else the file the running daemon wrote for this display.
    const gchar* address = ibus_get_address();
    if (!address) {
        done(false);
        return;
    }
    (new Lookup(engineName, std::move(done)))->start(address);
}

} // namespace wf
