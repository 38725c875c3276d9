#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace wf {

namespace {

const QByteArray kActivateMessage = QByteArrayLiteral("activate\n");
// Far more than any message of ours; a client that sends more without a line end is dropped.
constexpr qint64 kMaxMessageBytes = 1024;

QString lockPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("wrenfold.lock"));
}

QString socketPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("wrenfold.socket"));
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server != nullptr) {
        m_server->close();
    }
}

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    // Only a live holder keeps the lock, however old it is; a dead one's lock is taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            // The folder refuses the lock: better two Wrenfolds than none.
            m_lock.reset();
            listen();
            return true;
        }
        m_lock.reset();
        QLocalSocket socket;
        socket.connectToServer(socketPath(m_folder), QIODevice::WriteOnly);
        // A local socket connects at once or not at all; the bytes go to the kernel's buffer.
        if (socket.state() == QLocalSocket::ConnectedState) {
            socket.write(kActivateMessage);
            socket.flush();
            socket.disconnectFromServer();
        }
        return false;
    }
    listen();
    return true;
}

void SingleInstance::listen()
{
    // Whoever listened before us is gone; its socket file may still be there.
    QLocalServer::removeServer(socketPath(m_folder));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_server->listen(socketPath(m_folder));
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Qt reads no further ahead than this, so a flood stays in the kernel's buffer.
        socket->setReadBufferSize(kMaxMessageBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessages(socket); });
        readMessages(socket);
    }
}

void SingleInstance::readMessages(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        if (socket->readLine(kMaxMessageBytes) == kActivateMessage) {
            emit activationRequested();
        }
    }
    if (socket->bytesAvailable() >= kMaxMessageBytes) {
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace wf
