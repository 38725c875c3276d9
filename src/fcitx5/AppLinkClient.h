#pragma once

#include "fcitx5/StateDecoder.h"
#include "imcore/SnippetMirror.h"
#include "link/LinkProtocol.h"

#include <fcitx-utils/dbus/bus.h>
#include <fcitx-utils/dbus/servicewatcher.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wf::fcitx5 {

// The component's end of the link on fcitx5's own session-bus connection and event loop: every
// call is asynchronous, and only messages from the current owner of the program's name count,
// once the bus said it runs as this user and it answered Attach: any process may take a free
// name, and none but the program may feed the component snippets or learn what it reports.
class AppLinkClient {
public:
    // How long the program may take to answer Attach before the link counts as down.
    static constexpr std::uint64_t kAttachTimeoutMicroseconds = 5'000'000;

    struct Callbacks {
        // The program's newest state, as a mirror built off fcitx5's loop.
        std::function<void(std::shared_ptr<im::SnippetMirror>)> stateChanged;
        // The program left the bus or did not answer.
        std::function<void()> disconnected;
        // The snippet the user chose in the program's picker or filled in in its form, for some
        // component's request, or the end of such a request.
        std::function<void(link::PickerChoiceMessage)> pickerChosen;
    };

    AppLinkClient(fcitx::dbus::Bus& bus, fcitx::EventLoop& loop, Callbacks callbacks);

    // undone: the expansion was taken back at once, so it is no use.
    void reportExpansion(const Uuid& snippetId, bool undone = false);
    // The program whose field has the focus now (empty: fcitx5 does not know it).
    void reportFocus(const std::string& program);
    // Asks the program to open its picker for this request.
    void openPicker(const link::PickerRequestMessage& request);
    // Asks the program to show the form of a typed snippet that asks for fields.
    void openFillIn(const link::FillInRequestMessage& request);

private:
    void ownerChanged(const std::string& newOwner);
    void ownerUserKnown(fcitx::dbus::Message& reply);
    void attached(fcitx::dbus::Message& reply);
    bool stateSignal(fcitx::dbus::Message& message);
    bool pickerChoiceSignal(fcitx::dbus::Message& message);
    void acceptState(const std::string& payload);
    // A call to the program that wants no answer; dropped while it does not run.
    void tell(std::string_view method, const std::string& payload);

    fcitx::dbus::Bus& m_bus;
    Callbacks m_callbacks;
    // Raised with every change of owner, so a state decoded for an earlier owner is dropped.
    std::uint64_t m_generation = 0;
    StateDecoder m_decoder;
    fcitx::dbus::ServiceWatcher m_watcher;
    std::unique_ptr<fcitx::dbus::ServiceWatcherEntry> m_watch;
    std::unique_ptr<fcitx::dbus::Slot> m_signalMatch;
    std::unique_ptr<fcitx::dbus::Slot> m_choiceMatch;
    std::unique_ptr<fcitx::dbus::Slot> m_userCall;
    std::unique_ptr<fcitx::dbus::Slot> m_attachCall;
    // The unique name that owns the program's name now; empty while it does not run.
    std::string m_owner;
    // The owner runs as this user and answered Attach.
    bool m_trusted = false;
};

} // namespace wf::fcitx5
