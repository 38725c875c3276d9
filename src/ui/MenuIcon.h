#pragma once

#include "app/AppController.h"
#include "platform/ChangeSignal.h"

#include <QIcon>
#include <QObject>
#include <QString>

namespace wf {

// The tray icon's image: a solid bolt while expanding, a struck-through one while paused.
class MenuIcon : public QObject {
    Q_OBJECT
public:
    explicit MenuIcon(AppController& controller, QObject* parent = nullptr);

    QString symbolName() const;
    QIcon icon() const;

signals:
    void changed();

private:
    AppController& m_controller;
    bool m_shownPaused;
    ChangeSignal::Subscription m_subscription;
};

} // namespace wf
