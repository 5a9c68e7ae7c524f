#include "uSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QByteArray ActivationMessage = "activate\n";
constexpr int ConnectTries = 20;
constexpr int IoTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(folder.isEmpty() ? RuntimeFolder() : std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (server_ != nullptr)
        server_->close();
    if (lock_)
        lock_->unlock();
}

QString SingleInstance::RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    // A folder of this user alone, so that another account's copy never counts as running.
    folder = QDir::tempPath() + QStringLiteral("/vorkey-") + QString::number(::getuid());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString SingleInstance::LockFilePath() const { return folder_ + QStringLiteral("/VorkeyMutex"); }

QString SingleInstance::ServerName() const { return folder_ + QStringLiteral("/Vorkey"); }

SingleInstance::Claim SingleInstance::Start() {
    lock_ = std::make_unique<QLockFile>(LockFilePath());
    // A copy that runs holds its lock however long it runs: only a dead owner makes the lock stale.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        Listen();
        return Claim::First;
    }
    if (lock_->error() == QLockFile::LockFailedError) {
        lock_.reset();
        SendActivation();
        return Claim::OtherRunning;
    }
    lock_.reset();
    return Claim::Failed;
}

void SingleInstance::Listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a copy that died is ours to replace: we hold the lock.
    QLocalServer::removeServer(ServerName());
    if (!server_->listen(ServerName()))
        return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QPointer<QLocalSocket> guard(socket);
            auto readMessage = [this, guard] {
                if (!guard || !guard->canReadLine())
                    return;
                const QByteArray line = guard->readLine();
                guard->disconnectFromServer();
                if (line == ActivationMessage)
                    emit activated();
            };
            connect(socket, &QLocalSocket::readyRead, this, readMessage);
            readMessage();
        }
    });
}

bool SingleInstance::SendActivation() const {
    // The running copy may be starting up and not listen yet; give it a moment.
    for (int attempt = 0; attempt < ConnectTries; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(ServerName());
        if (socket.waitForConnected(IoTimeoutMs)) {
            socket.write(ActivationMessage);
            const bool sent = socket.waitForBytesWritten(IoTimeoutMs);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(IoTimeoutMs);
            return sent;
        }
        ::usleep(100 * 1000);
    }
    return false;
}
