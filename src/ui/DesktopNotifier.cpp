/*
 * Sends notices over D-Bus and links the service's answers back to the topics they were sent for.
 * notify() makes the call without blocking, and the id in its reply is stored in m_shown under the
 * topic. The two slots look that id up again when the service reports a click or a closed notice.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace wf {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How long a notice stays is the service's choice, as the user set it there.
constexpr int kServiceDecidesTimeout = -1;

} // namespace

DesktopNotifier::DesktopNotifier(QSystemTrayIcon* fallback, QObject* parent)
    : QObject(parent), m_fallback(fallback)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(closed(uint, uint)));
}

void DesktopNotifier::notify(const QString& topic, const QString& title, const QString& body)
{
    emit sent(topic, title, body);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("wrenfold")},
                            {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(1))}};
    // The second argument is the id to replace, where 0 asks for a new notice. The action list
    // alternates key and label, and the key "default" stands for a click on the notice itself.
    call << QStringLiteral("Wrenfold") << m_shown.value(topic, 0U) << QStringLiteral("wrenfold") << title
         << body << QStringList{QStringLiteral("default"), QStringLiteral("Open Snippets…")} << hints
         << kServiceDecidesTimeout;
    // Never waited for: the service may be slow or absent, and the main thread has keys to see.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, topic, title, body](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                // An error, such as no service on the bus, makes the reply invalid. The tray icon
                // is held by a QPointer, so one deleted meanwhile is skipped.
                const QDBusPendingReply<uint> reply = *done;
                if (reply.isValid()) {
                    m_shown.insert(topic, reply.value());
                } else if (m_fallback && QSystemTrayIcon::isSystemTrayAvailable()) {
                    m_fallback->showMessage(title, body, QSystemTrayIcon::Warning);
                }
            });
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    Q_UNUSED(action);
    // Ids are shared by the programs using the service, so one not found in m_shown is ignored.
    for (auto shown = m_shown.cbegin(); shown != m_shown.cend(); ++shown) {
        if (shown.value() == id) {
            emit activated(shown.key());
            return;
        }
    }
}

void DesktopNotifier::closed(uint id, uint reason)
{
    Q_UNUSED(reason);
    for (auto shown = m_shown.begin(); shown != m_shown.end(); ++shown) {
        if (shown.value() == id) {
            // Once the id is forgotten, the topic's next notice goes out with 0, as a new one.
            // Erasing invalidates the iterator, hence the return at once.
            m_shown.erase(shown);
            return;
        }
    }
}

} // namespace wf
