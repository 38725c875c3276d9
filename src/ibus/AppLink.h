#pragma once

#include "link/LinkProtocol.h"
#include "model/Uuid.h"

#include <functional>
#include <gio/gio.h>
#include <string>
#include <string_view>

namespace wf::ibus {

// The engine's end of the link to the wrenfold program, on the session bus through GDBus, on the
// engine's main loop. Every call is asynchronous, and only messages from the current owner of the
// program's name count, once the bus said it runs as this user and it answered Attach (any
// process may take a free name); their payloads are decoded and checked elsewhere (StateDecoder).
class AppLink {
public:
    // How long the program may take to answer Attach before the link counts as down.
    static constexpr int kAttachTimeoutMilliseconds = 5000;

    struct Callbacks {
        // The payload of a state message (Attach's answer or StateChanged) from the program.
        std::function<void(std::string payload)> stateChanged;
        // The program left the bus, refused the engine or did not answer.
        std::function<void()> disconnected;
        // The snippet the user chose in the program's picker or filled in in its form, for some
        // component's request, or the end of such a request.
        std::function<void(link::PickerChoiceMessage)> pickerChosen;
        // The payload of a clipboard message from the program.
        std::function<void(std::string payload)> clipboardChanged;
    };

    explicit AppLink(Callbacks callbacks);
    ~AppLink();
    AppLink(const AppLink&) = delete;
    AppLink& operator=(const AppLink&) = delete;

    // undone: the expansion was taken back at once, so it is no use.
    void reportExpansion(const Uuid& snippetId, bool undone = false);
    // The program whose field has the focus now ("": IBus does not tell).
    void reportFocus(const std::string& program);
    // Asks the program to open its picker for this request.
    void openPicker(const link::PickerRequestMessage& request);
    // Asks the program to show the form of a typed snippet that asks for fields.
    void openFillIn(const link::FillInRequestMessage& request);

private:
    // A call about one owner of the name; its answer counts only while that one still owns it.
    struct OwnerCall {
        AppLink* link;
        std::string owner;
    };

    static void busReady(GObject* source, GAsyncResult* result, gpointer self);
    static void nameAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                             gpointer self);
    static void nameVanished(GDBusConnection* connection, const gchar* name, gpointer self);
    static void ownerUserKnown(GObject* source, GAsyncResult* result, gpointer pending);
    static void attached(GObject* source, GAsyncResult* result, gpointer pending);
    // The answer to a call made for an owner, when it came for the one that owns the name now.
    static GVariant* answerForOwner(GObject* source, GAsyncResult* result, OwnerCall* call, const char* what);
    static void stateSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                            const gchar* interface, const gchar* signal, GVariant* parameters, gpointer self);
    static void pickerChoiceSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* signal, GVariant* parameters,
                                   gpointer self);
    static void clipboardSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* signal, GVariant* parameters,
                                gpointer self);
    // The signal's one string, when the program's name owner sent it; else none, with a warning.
    const gchar* payloadFromOwner(const gchar* sender, GVariant* parameters, const char* what) const;
    void acceptState(const char* payload);
    // A call to the program that wants no answer; dropped while it does not run.
    void tell(std::string_view method, const std::string& payload);

    Callbacks m_callbacks;
    GCancellable* m_cancellable;
    GDBusConnection* m_connection = nullptr;
    guint m_watch = 0;
    guint m_subscription = 0;
    guint m_choiceSubscription = 0;
    guint m_clipboardSubscription = 0;
    // The unique name that owns the program's name now; empty while it does not run.
    std::string m_owner;
    // The owner runs as this user and answered Attach.
    bool m_trusted = false;
};

} // namespace wf::ibus
