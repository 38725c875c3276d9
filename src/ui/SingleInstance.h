#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace wf {

// One Wrenfold per user session: the first start holds a lock and listens on a socket in the
// user's runtime folder; a later start asks it to bring its editor forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: the per-user runtime folder ($XDG_RUNTIME_DIR).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder as the platform gives it for the current user.
    static QString defaultFolder();

    // True when this is the only Wrenfold: it then answers later starts. False when another
    // runs, which has been asked to come forward; never waits.
    bool claim();

signals:
    void activationRequested();

private:
    void listen();
    void acceptConnections();
    void readMessages(QLocalSocket* socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace wf
