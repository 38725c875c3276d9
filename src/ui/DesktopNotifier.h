#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

namespace wf {

// Tells the user something without taking the keyboard focus: through the desktop's notification
// service (org.freedesktop.Notifications: GNOME Shell, Plasma, mako, dunst), so it reaches
// desktops without a tray too, and through the tray icon's balloon where no such service answers.
// A newer notice of the same topic replaces the one still shown.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QSystemTrayIcon* fallback, QObject* parent = nullptr);

    void notify(const QString& topic, const QString& title, const QString& body);

signals:
    // Every notice as it goes out, whichever way it reaches the user.
    void sent(const QString& topic, const QString& title, const QString& body);
    // The user clicked a notice of ours.
    void activated(const QString& topic);

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    QPointer<QSystemTrayIcon> m_fallback;
    // The service's id of the notice shown for each topic, so the next one replaces it.
    QHash<QString, uint> m_shown;
};

} // namespace wf
