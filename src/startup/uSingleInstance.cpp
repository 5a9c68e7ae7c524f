/*
 * Keeps one running copy per user with a lock file and a local socket, both in a folder that only
 * this user can enter. The constructor settles the folder once, falling back to RuntimeFolder()
 * when none is given. Start() is then called once: the copy that takes the lock listens on the
 * socket and emits activated() for each well-formed activation message it receives. A copy that
 * finds the lock held writes that message to the socket and reports OtherRunning. Any other lock
 * error, or no usable folder, yields Failed, and the program runs without the rule.
 */
#include "uSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The listener compares whole lines, newline included, so the sender must write exactly these
// bytes for activated() to fire.
const QByteArray ActivationMessage = "activate\n";
// With no server answering, waitForConnected can fail at once; each try then costs about the 100
// ms sleep, so 20 tries wait about 2 seconds. When every connect runs out its full timeout
// instead, the wait is at most 20 × (1000 + 100) = 22000 ms.
constexpr int ConnectTries = 20;
constexpr int IoTimeoutMs = 1000;

} // namespace

// folderProblem_ is declared before folder_, so it already exists when RuntimeFolder() writes the
// reason into it while folder_ is being initialised.
SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(folder.isEmpty() ? RuntimeFolder(&folderProblem_) : std::move(folder)) {}

// Closing the server and releasing the lock lets the next start take the lock and listen on the
// same name.
SingleInstance::~SingleInstance() {
    if (server_ != nullptr)
        server_->close();
    if (lock_)
        lock_->unlock();
}

// The runtime location is used only when it is set and exists. Otherwise the folder is built from
// the temporary folder and the real user ID: for example, uid 1000 with a temporary folder of /tmp
// gives /tmp/vorkey-1000.
QString SingleInstance::RuntimeFolder(QString* problem) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    // A folder of this user alone, so that another account's copy never counts as running and nobody
    // else can take or block the lock.
    folder = QDir::tempPath() + QStringLiteral("/vorkey-") + QString::number(::getuid());
    QString why;
    if (MakePrivateFolder(folder, why))
        return folder;
    if (problem != nullptr)
        *problem = why;
    return {};
}

bool SingleInstance::MakePrivateFolder(const QString& folder, QString& why) {
    const QByteArray path = QFile::encodeName(folder);
    const auto failed = [&](const QString& what) {
        why = folder + QStringLiteral(": ") + what;
        return false;
    };
    const auto systemError = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    // EEXIST is accepted, so a folder that already exists is checked below rather than refused.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return failed(QStringLiteral("cannot make the folder (%1)").arg(systemError(errno)));
    // Opened without following a link, so that what is checked is what is used.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW gives ELOOP when the last part of the path is a symbolic link, and
        // O_DIRECTORY gives ENOTDIR for a plain file; both are reported as "not a folder".
        if (error == ENOTDIR || error == ELOOP)
            return failed(QStringLiteral("not a folder"));
        return failed(QStringLiteral("cannot open the folder (%1)").arg(systemError(error)));
    }
    struct stat info {};
    // fit stays false on every failing branch. The branches call failed() only to fill `why`, so
    // the descriptor is still closed before the result is returned.
    bool fit = false;
    if (::fstat(fd, &info) != 0)
        failed(QStringLiteral("cannot examine the folder (%1)").arg(systemError(errno)));
    else if (info.st_uid != ::geteuid())
        failed(QStringLiteral("the folder belongs to another user"));
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        failed(QStringLiteral("cannot make the folder private (%1)").arg(systemError(errno)));
    else
        fit = true;
    ::close(fd);
    return fit;
}

QString SingleInstance::LockFilePath() const { return folder_ + QStringLiteral("/VorkeyMutex"); }

QString SingleInstance::ServerName() const { return folder_ + QStringLiteral("/Vorkey"); }

SingleInstance::Claim SingleInstance::Start() {
    // The folder is empty only when RuntimeFolder() refused it; folderProblem_ then holds the
    // reason.
    if (folder_.isEmpty()) {
        std::fprintf(stderr, "vorkey: no private folder for the single-instance lock: %s; going on without it\n",
                     qPrintable(folderProblem_));
        return Claim::Failed;
    }
    lock_ = std::make_unique<QLockFile>(LockFilePath());
    // A copy that runs holds its lock however long it runs: only a dead owner makes the lock stale.
    lock_->setStaleLockTime(0);
    // A timeout of 0 makes tryLock() answer at once instead of waiting for the other copy.
    if (lock_->tryLock(0)) {
        Listen();
        return Claim::First;
    }
    // Only LockFailedError means another process holds the lock; permission and other errors end
    // in Failed. The lock object is dropped first, so a second copy holds nothing while it sends.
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
    // The socket is made accessible to this user only.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a copy that died is ours to replace: we hold the lock.
    QLocalServer::removeServer(ServerName());
    // When listening fails, this copy still holds the lock and Start() still answers First, but no
    // activation can reach it.
    if (!server_->listen(ServerName()))
        return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting clients, so every pending
        // connection is taken here.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The socket deletes itself once it disconnects, so the guard lets a later readyRead
            // call find it gone instead of touching freed memory.
            QPointer<QLocalSocket> guard(socket);
            auto readMessage = [this, guard] {
                if (!guard || !guard->canReadLine())
                    return;
                const QByteArray line = guard->readLine();
                // Each connection carries one message: after the first line the socket is
                // disconnected, and its disconnected signal then deletes it.
                guard->disconnectFromServer();
                if (line == ActivationMessage)
                    emit activated();
            };
            connect(socket, &QLocalSocket::readyRead, this, readMessage);
            // The message may already have arrived before readyRead was connected, so the socket
            // is read once at once.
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
            // The wait is needed only when the disconnect did not finish immediately.
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(IoTimeoutMs);
            // The answer tells whether the bytes were written; Start() returns OtherRunning either
            // way.
            return sent;
        }
        ::usleep(100 * 1000);
    }
    return false;
}
