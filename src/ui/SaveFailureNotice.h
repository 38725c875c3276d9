#pragma once

#include "model/SnippetStore.h"
#include "platform/ChangeSignal.h"

#include <QObject>
#include <QString>

namespace wf {

// Raises one notice each time saving starts to fail, or fails for another reason; the tray shows it.
class SaveFailureNotice : public QObject {
    Q_OBJECT
public:
    SaveFailureNotice(SnippetStore& store, QObject* parent = nullptr);

signals:
    void failed(const QString& title, const QString& message);

private:
    SnippetStore& m_store;
    ChangeSignal::Subscription m_subscription;
};

} // namespace wf
