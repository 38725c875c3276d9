#pragma once

#include "link/LinkCodec.h"
#include "link/LinkProtocol.h"
#include "model/Uuid.h"
#include "platform/SystemLog.h"
#include "platform/im/LinkOutbox.h"
#include "platform/im/LinkRefusalLog.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wf {

// Serves the link on the session bus: hands the published state to components that attach,
// broadcasts every change of it, and takes their expansion reports. Only components of the
// same user are admitted, and only admitted ones may report. Nothing here waits on the bus but
// the claim of the name at the start. While another process holds the name, the program waits
// in the bus's queue for it and takes it as soon as that process lets go.
class LinkService : public QDBusVirtualObject {
    Q_OBJECT
public:
    LinkService(QDBusConnection connection, SystemLog& log);
    ~LinkService() override;

    // Serves the object and claims the program's bus name, or queues for it while another
    // process holds it; false (logged) when the bus refuses both.
    bool start();
    // The program owns its bus name: components reach it and no other process.
    bool ownsName() const { return m_ownsName; }
    // Who holds the program's bus name instead of it ("python3 (process 4242)"), once the bus
    // said which process that is; empty while the program holds it or nobody does.
    const QString& nameHolder() const { return m_nameHolder; }
    // The state components mirror, built and encoded off the main thread (in the order given);
    // broadcast when it differs from the last one. statePublished() follows.
    void publish(std::function<link::StateMessage()> build);
    void publish(const link::StateMessage& state);
    // Some state handed to publish() is not encoded yet.
    bool publishing() const { return m_statesInFlight > 0; }
    // The clipboard's text for the components' {clipboard}; sent to them when it differs from the last.
    void publishClipboard(const link::ClipboardMessage& clipboard);
    // Some published snippet places the clipboard.
    bool clipboardWanted() const { return m_clipboardWanted; }
    // Some component is attached now: the input-method backend has input access.
    bool componentAttached() const { return !m_components.isEmpty(); }

    // Called with each snippet an admitted component expanded.
    std::function<void(const Uuid&)> onExpansion;
    // Called with each snippet whose expansion an admitted component took back at once.
    std::function<void(const Uuid&)> onUndo;
    // Called when a component attaches or detaches, so input access shows at once.
    std::function<void()> onAttachmentChanged;
    // Called when an admitted component saw the picker's shortcut in a text field.
    std::function<void(const link::PickerRequestMessage& request)> onPickerRequested;
    // Called when an admitted component typed a snippet that asks for fields.
    std::function<void(const link::FillInRequestMessage& request)> onFillInRequested;
    // Called when an admitted component reports the program whose field it serves now.
    std::function<void(const std::string& program)> onFocusReported;
    // Tells the component that asked which snippet the user chose, or that its request is over.
    void sendPickerChoice(const link::PickerChoiceMessage& choice);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    // A component attached or detached, or whether a snippet places the clipboard changed.
    void clipboardInterestChanged();
    // A state handed to publish() was encoded (and broadcast, if it changed).
    void statePublished();
    // ownsName() or nameHolder() changed.
    void nameHolderChanged();

private:
    void attach(const QDBusMessage& call);
    void admit(const QDBusMessage& call, const QString& component, bool sameUser);
    void report(const QDBusMessage& call);
    void requestPicker(const QDBusMessage& call);
    void requestFillIn(const QDBusMessage& call);
    void reportFocus(const QDBusMessage& call);
    // The call's message, when an admitted component sent a well-formed one (acknowledged then);
    // otherwise refused with why. `may`: what only an attached component may do.
    template <typename Message>
    std::optional<Message>
    admittedMessage(const QDBusMessage& call, const char* may,
                    std::variant<Message, link::LinkError> (*decode)(std::string_view));
    void refuse(const QDBusMessage& call, const QString& errorName, const QString& why);
    void detach(const QString& uniqueName);
    void stateEncoded(bool changed, bool clipboardWanted);
    void nameOwnerChanged(const QString& newOwner);
    // Asks the bus which process holds the name, for nameHolder().
    void lookUpHolder(const QString& uniqueName);

    QDBusConnection m_connection;
    SystemLog& m_log;
    LinkRefusalLog m_refusals;
    std::unique_ptr<LinkOutbox> m_outbox;
    int m_statesInFlight = 0;
    std::string m_clipboardPayload;
    bool m_clipboardWanted = false;
    bool m_ownsName = false;
    QString m_nameHolder;
    // Raised with each owner change, so a late answer about an earlier holder is dropped.
    unsigned m_holderGeneration = 0;
    QSet<QString> m_components;
    QDBusServiceWatcher m_watcher;
    QDBusServiceWatcher m_nameWatcher;
};

} // namespace wf
