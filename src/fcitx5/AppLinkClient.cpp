/*
 * Links the input method to the main program over D-Bus. A watched bus name leads step by step to
 * an attachment: the new owner's user is asked of the bus, compared with this process's user, and
 * only then is the greeting sent, whose answer carries the first state. From then on state and
 * picker signals are taken from that owner alone, and requests and reports go out to it. A change
 * of owner drops the attachment and starts the steps again. A generation number ties each decoded
 * state to the owner it came from.
 */
#include "fcitx5/AppLinkClient.h"

#include "fcitx5/AddonLog.h"
#include "link/LinkCodec.h"

#include <fcitx-utils/dbus/matchrule.h>
#include <fcitx-utils/dbus/message.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <variant>

namespace wf::fcitx5 {

namespace {

std::string str(std::string_view view)
{
    return std::string(view);
}

} // namespace

AppLinkClient::AppLinkClient(fcitx::dbus::Bus& bus, fcitx::EventLoop& loop, Callbacks callbacks)
    : m_bus(bus), m_callbacks(std::move(callbacks)),
      m_decoder(loop, StateDecoder::Callbacks{
                          [this](std::uint64_t generation, std::shared_ptr<im::SnippetMirror> mirror) {
                              // The generation is the one passed to decode(). If the owner has
                              // changed since, the numbers differ and the former owner's state is
                              // dropped.
                              if (generation == m_generation && m_trusted) {
                                  m_callbacks.stateChanged(std::move(mirror));
                              }
                          },
                          [](const std::string& description) {
                              WF_FCITX_WARN() << "Dropped a state message from Wrenfold: " << description;
                          }}),
      m_watcher(bus)
{
    // Signals carry the sender's unique name, never the well-known one: the rule names no sender
    // and stateSignal() checks it against the name's current owner.
    m_signalMatch = m_bus.addMatch(fcitx::dbus::MatchRule("", str(link::kObjectPath), str(link::kInterface),
                                                          str(link::kStateChangedSignal)),
                                   [this](fcitx::dbus::Message& message) { return stateSignal(message); });
    m_choiceMatch =
        m_bus.addMatch(fcitx::dbus::MatchRule("", str(link::kObjectPath), str(link::kInterface),
                                              str(link::kPickerChoiceSignal)),
                       [this](fcitx::dbus::Message& message) { return pickerChoiceSignal(message); });
    m_watch = m_watcher.watchService(str(link::kBusName),
                                     [this](const std::string&, const std::string&,
                                            const std::string& newOwner) { ownerChanged(newOwner); });
}

void AppLinkClient::ownerChanged(const std::string& newOwner)
{
    // Pending calls are given up first: their handlers read m_owner, and a late reply about the
    // old owner would be taken for one about the new.
    m_userCall.reset();
    m_attachCall.reset();
    m_owner = newOwner;
    ++m_generation;
    // Reported when an attachment ends and whenever the name has no owner, even if nothing was
    // attached. A new owner replacing one that never got attached is not reported.
    if (m_trusted || m_owner.empty()) {
        m_trusted = false;
        m_callbacks.disconnected();
    }
    if (m_owner.empty()) {
        return;
    }
    // The bus daemon says whose process the owner is, before it hears anything from us.
    auto call = m_bus.createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "GetConnectionUnixUser");
    // The owner's unique name is asked about, so the answer concerns this very connection even if
    // the well-known name moves on meanwhile.
    call << m_owner;
    // The slot is kept in a member because letting go of it cancels the call.
    m_userCall = call.callAsync(kAttachTimeoutMicroseconds, [this](fcitx::dbus::Message& reply) {
        ownerUserKnown(reply);
        return true;
    });
}

void AppLinkClient::ownerUserKnown(fcitx::dbus::Message& reply)
{
    std::uint32_t uid = 0;
    // The order matters: the number is read only from a reply that is no error and holds a single
    // unsigned integer.
    if (reply.isError() || reply.signature() != "u" || !(reply >> uid)) {
        WF_FCITX_WARN() << "Not attaching to " << m_owner << ", which holds " << link::kBusName
                        << ": the bus does not say which user runs it";
        return;
    }
    if (uid != ::getuid()) {
        WF_FCITX_WARN() << "Not attaching to " << m_owner << ", which holds " << link::kBusName
                        << ": it runs as user " << uid << ", not as this user";
        return;
    }
    // Addressed to the unique name whose user was just compared. The well-known name could by now
    // belong to another process.
    auto call = m_bus.createMethodCall(m_owner.c_str(), link::kObjectPath.data(), link::kInterface.data(),
                                       link::kAttachMethod.data());
    call << link::LinkCodec::encode(link::HelloMessage{"fcitx5"});
    m_attachCall = call.callAsync(kAttachTimeoutMicroseconds, [this](fcitx::dbus::Message& reply) {
        attached(reply);
        return true;
    });
}

void AppLinkClient::attached(fcitx::dbus::Message& reply)
{
    if (reply.isError()) {
        WF_FCITX_WARN() << "Wrenfold did not accept the input method: " << reply.errorName() << " "
                        << reply.errorMessage();
        m_callbacks.disconnected();
        return;
    }
    std::string payload;
    // Without a readable answer the attachment does not come about, and signals from this owner go
    // on being dropped.
    if (reply.signature() != "s" || !(reply >> payload)) {
        WF_FCITX_WARN() << "Dropped Wrenfold's answer to Attach: its signature is not (s)";
        return;
    }
    // Set before decoding, because the decoder's callback passes a state on only while this holds.
    // A payload that cannot be decoded leaves the attachment standing.
    m_trusted = true;
    acceptState(payload);
}

bool AppLinkClient::stateSignal(fcitx::dbus::Message& message)
{
    // Both tests are needed: m_owner is set as soon as the name changes hands, well before Attach
    // is answered.
    if (message.sender() != m_owner || !m_trusted) {
        WF_FCITX_WARN() << "Dropped a state message from " << message.sender()
                        << ", which is not the attached owner of " << link::kBusName;
        return true;
    }
    std::string payload;
    if (message.signature() != "s" || !(message >> payload)) {
        WF_FCITX_WARN() << "Dropped a state message whose signature is not (s)";
        return true;
    }
    acceptState(payload);
    return true;
}

bool AppLinkClient::pickerChoiceSignal(fcitx::dbus::Message& message)
{
    // The match rule names no sender here either, so the choice is held to the same test as a
    // state.
    if (message.sender() != m_owner || !m_trusted) {
        WF_FCITX_WARN() << "Dropped a picker choice from " << message.sender()
                        << ", which is not the attached owner of " << link::kBusName;
        return true;
    }
    std::string payload;
    if (message.signature() != "s" || !(message >> payload)) {
        WF_FCITX_WARN() << "Dropped a picker choice whose signature is not (s)";
        return true;
    }
    auto decoded = link::LinkCodec::decodePickerChoice(payload);
    // A decoding error ends here, so the std::get below finds the message and cannot throw.
    if (auto* error = std::get_if<link::LinkError>(&decoded)) {
        WF_FCITX_WARN() << "Dropped Wrenfold's picker choice: " << error->description;
        return true;
    }
    m_callbacks.pickerChosen(std::move(std::get<link::PickerChoiceMessage>(decoded)));
    return true;
}

void AppLinkClient::openPicker(const link::PickerRequestMessage& request)
{
    // A request made while not attached is dropped, not kept for later.
    if (!m_trusted) {
        return;
    }
    auto call = m_bus.createMethodCall(m_owner.c_str(), link::kObjectPath.data(), link::kInterface.data(),
                                       link::kOpenPickerMethod.data());
    call << link::LinkCodec::encode(request);
    call.send();
}

void AppLinkClient::openFillIn(const link::FillInRequestMessage& request)
{
    tell(link::kOpenFillInMethod, link::LinkCodec::encode(request));
}

void AppLinkClient::acceptState(const std::string& payload)
{
    // Shared by the Attach answer and the state signal; the current generation goes along so that
    // the result can be matched to its owner.
    m_decoder.decode(payload, m_generation);
}

void AppLinkClient::reportExpansion(const Uuid& snippetId, bool undone)
{
    tell(link::kReportExpansionMethod, link::LinkCodec::encode(link::ExpansionMessage{snippetId, undone}));
}

void AppLinkClient::reportFocus(const std::string& program)
{
    // A name the codec does not accept is sent as an empty one, so the focus change itself is
    // still reported.
    tell(link::kReportFocusMethod,
         link::LinkCodec::encode(link::FocusMessage{link::LinkCodec::isProgramName(program) ? program : ""}));
}

void AppLinkClient::tell(std::string_view method, const std::string& payload)
{
    // Nothing is queued: a report made before the attachment or after its end is lost.
    if (!m_trusted) {
        return;
    }
    // The method arrives as a view, which need not end in a NUL, so it is copied into a string;
    // that temporary lives until the call has been created.
    auto call = m_bus.createMethodCall(m_owner.c_str(), link::kObjectPath.data(), link::kInterface.data(),
                                       std::string(method).c_str());
    call << payload;
    // Sent without a reply handler, so a failure on the other side goes unnoticed here.
    call.send();
}

} // namespace wf::fcitx5
