/*
 * Frames and routes 32-bit length-prefixed JSON messages on one local socket, runs blocking
 * request/reply calls over it, and sets up an owner-only listening socket in a private folder.
 * Receive reads chunks, skips the bodies of refused frames, cuts out whole messages and hands each
 * to Route. Route passes non-replies to onMessage and stores the one reply that Call waits for.
 * Call writes its frame, then alternates Receive and socket waits until that reply arrives, the
 * peer is lost, a wait fails or the deadline passes; waitingId_, reply_ and replyMalformed_ are
 * the state Call and Route share. Listen checks the folder with MakePrivateFolder and clears a
 * dead socket file before it listens.
 */
#include "uBridgeServer.h"

#include "uBridgeWire.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes taken per read in Receive; a larger backlog is read over several passes of its loop.
constexpr qint64 ReadChunk = 64 * 1024;
// How long Listen waits to learn whether another program still listens at the socket.
constexpr int ProbeMs = 250;

// Milliseconds left, clamped to 0..INT_MAX for the int-taking socket waits; an expired deadline
// gives 0.
int Remaining(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// ---- One connection ----

TBridgeConnection::TBridgeConnection(QLocalSocket* socket, QObject* parent) : QObject(parent), socket_(socket) {
    // From here the connection owns the socket, so deleting the connection deletes the socket.
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, [this] { Receive(); });
    connect(socket_, &QLocalSocket::disconnected, this, [this] { MarkLost(); });
    // An error that leaves the socket connected is not a loss.
    connect(socket_, &QLocalSocket::errorOccurred, this, [this] {
        if (socket_->state() != QLocalSocket::ConnectedState)
            MarkLost();
    });
    // A socket handed over already unconnected starts lost, and onLost never runs for it.
    if (socket_->state() != QLocalSocket::ConnectedState)
        lost_ = true;
}

TBridgeConnection::~TBridgeConnection() {
    // Going away is not the peer's loss: nobody is told.
    socket_->disconnect(this);
    // The signals are cut first, so the disconnected signal from this abort never reaches
    // MarkLost.
    socket_->abort();
}

void TBridgeConnection::MarkLost() {
    if (lost_)
        return;
    // What the peer sent before it went still counts, and comes before its loss.
    Receive();
    // Set before onLost runs, so a Call made from onLost is refused as not connected.
    lost_ = true;
    if (onLost)
        onLost();
}

// Only reports the refusal; discarding the bytes is the caller's work.
void TBridgeConnection::Drop() {
    if (onDropped)
        onDropped();
}

void TBridgeConnection::Receive() {
    while (socket_->bytesAvailable() > 0) {
        QByteArray chunk = socket_->read(ReadChunk);
        if (chunk.isEmpty())
            break;
        qsizetype start = 0;
        // A refused frame's body may span chunks: with skip_ 100000 and a 65536-byte chunk, the
        // whole chunk is skipped, nothing is appended and skip_ becomes 34464.
        if (skip_ > 0) {
            const auto skipped = static_cast<qsizetype>(std::min<std::uint64_t>(skip_, chunk.size()));
            skip_ -= static_cast<std::uint64_t>(skipped);
            start = skipped;
        }
        buffer_.append(chunk.constData() + start, chunk.size() - start);
        // Stops when fewer than 4 bytes remain or while a body is still being skipped.
        while (buffer_.size() >= 4 && skip_ == 0) {
            const std::uint32_t length = bridge::DecodeLength(buffer_.constData());
            if (length == 0 || length > bridge::MaxMessageBytes) {
                // Refused before its body is kept: what follows the length is skipped as it arrives.
                Drop();
                buffer_.remove(0, 4);
                // For length 0, skip_ is 0, nothing more is skipped and the next frame starts
                // right after the 4 length bytes.
                skip_ = length;
                const auto skipped = static_cast<qsizetype>(std::min<std::uint64_t>(skip_, buffer_.size()));
                buffer_.remove(0, skipped);
                skip_ -= static_cast<std::uint64_t>(skipped);
                continue;
            }
            // The length counts the body alone: a length of 10 needs 14 buffered bytes.
            if (static_cast<std::uint64_t>(buffer_.size()) < 4 + static_cast<std::uint64_t>(length))
                break;
            const QByteArray body = buffer_.mid(4, length);
            // The frame leaves the buffer before Route runs any callback.
            buffer_.remove(0, 4 + static_cast<qsizetype>(length));
            Route(body);
        }
    }
}

void TBridgeConnection::Route(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Invalid JSON, or a JSON array or scalar, is refused.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Drop();
        return;
    }
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(QLatin1String("type"));
    if (!type.isString() || type.toString().isEmpty()) {
        Drop();
        return;
    }
    // Any other type goes to onMessage whether or not a call waits; with no onMessage it is
    // discarded without counting as dropped.
    if (type.toString() != QLatin1String("reply")) {
        if (onMessage)
            onMessage(message);
        return;
    }
    // A reply counts only for the request that waits for it; anything else (a late reply to a call that
    // timed out, a second reply, a reply without a usable id) is dropped.
    const QJsonValue id = message.value(QLatin1String("id"));
    if (waitingId_ == 0 || reply_ || replyMalformed_ || !id.isDouble() ||
        id.toDouble() != static_cast<double>(waitingId_)) {
        Drop();
        return;
    }
    // The right id without a boolean "ok" marks the call malformed, so Call stops at once instead
    // of waiting out the deadline.
    if (!message.value(QLatin1String("ok")).isBool()) {
        replyMalformed_ = true;
        Drop();
        return;
    }
    // Stored rather than returned: Call's loop sees reply_ set and stops.
    reply_ = message;
}

bool TBridgeConnection::Call(QJsonObject request, int timeoutMs, QJsonObject& reply, QString& why) {
    // Cleared first, so every failure leaves reply empty.
    reply = QJsonObject();
    if (lost_) {
        why = QStringLiteral("the browser is not connected");
        return false;
    }
    // One call at a time; a call started from onMessage or onLost inside another call is refused
    // here.
    if (waitingId_ != 0) {
        why = QStringLiteral("another call is waiting");
        return false;
    }
    const std::int32_t id = nextId_;
    // Ids run from 1 to INT32_MAX and wrap to 1, never 0, because waitingId_ 0 means no call
    // waits.
    nextId_ = nextId_ == std::numeric_limits<std::int32_t>::max() ? 1 : nextId_ + 1;
    request.insert(QStringLiteral("id"), id);
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // The same limit Receive applies to incoming frames.
    if (static_cast<std::uint64_t>(body.size()) > bridge::MaxMessageBytes) {
        why = QStringLiteral("the request is too long");
        return false;
    }

    // A timeout of 0 or less gives an already expired deadline: the frame is still handed to the
    // socket, one Receive pass runs, and the call fails with no answer.
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    // Set before any read, so Route can match the reply.
    waitingId_ = id;
    reply_.reset();
    replyMalformed_ = false;

    const std::array<char, 4> length = bridge::EncodeLength(static_cast<std::uint32_t>(body.size()));
    bool stuck = false;
    // A short write ends the call as a connection failure.
    if (socket_->write(length.data(), 4) != 4 || socket_->write(body) != body.size()) {
        stuck = true;
    } else {
        while (!lost_ && socket_->bytesToWrite() > 0 && !deadline.hasExpired()) {
            if (socket_->waitForBytesWritten(Remaining(deadline)))
                continue;
            // A failed wait on a disconnected socket is a loss; on a connected one before the
            // deadline it ends the call as stuck; at the deadline the time-out message applies.
            if (socket_->state() != QLocalSocket::ConnectedState)
                MarkLost();
            else if (!deadline.hasExpired())
                stuck = true;
            break;
        }
    }
    while (!stuck && !lost_ && !reply_ && !replyMalformed_) {
        // Bytes already read while the request was flushed are routed before blocking.
        Receive();
        if (lost_ || reply_ || replyMalformed_ || deadline.hasExpired())
            break;
        if (socket_->waitForReadyRead(Remaining(deadline)))
            continue;
        if (socket_->state() != QLocalSocket::ConnectedState)
            MarkLost();
        else if (!deadline.hasExpired())
            stuck = true; // the wait failed for another reason; never spin on it
    }
    // Cleared on every way out, so later replies with this id are dropped and the next Call may
    // start.
    waitingId_ = 0;

    if (reply_) {
        const QJsonObject answer = *reply_;
        reply_.reset();
        if (answer.value(QLatin1String("ok")).toBool()) {
            reply = answer;
            return true;
        }
        // The peer's error text is cut to 1024 characters.
        const QString error = answer.value(QLatin1String("error")).toString().left(1024);
        why = QStringLiteral("the browser refused: %1").arg(error.isEmpty() ? QStringLiteral("no reason") : error);
        return false;
    }
    // A malformed reply is reported before a loss, a loss before a failed wait, and any of these
    // before a time-out.
    if (replyMalformed_)
        why = QStringLiteral("malformed reply");
    else if (lost_)
        why = QStringLiteral("the browser went away");
    else if (stuck)
        why = QStringLiteral("the connection failed: %1").arg(socket_->errorString());
    else
        why = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    return false;
}

// ---- The server ----

TBridgeServer::TBridgeServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // Drains every pending connection per signal; with no onConnection receiver each socket is
    // deleted at once.
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            if (onConnection)
                onConnection(socket);
            else
                delete socket;
        }
    });
}

TBridgeServer::~TBridgeServer() {
    Close();
}

bool TBridgeServer::Listening() const {
    return server_->isListening();
}

void TBridgeServer::Close() {
    if (server_->isListening()) {
        server_->close();
        // The socket file is ours; leave no stale one behind.
        QFile::remove(path_);
    }
    // Cleared even when nothing listened.
    path_.clear();
}

bool TBridgeServer::MakePrivateFolder(const QString& folder, QString& why) {
    const QString clean = QDir::cleanPath(folder);
    // cleanPath collapses dots first, so "/a/.." becomes "/" and is refused.
    if (!QDir::isAbsolutePath(clean) || clean == QLatin1String("/")) {
        why = folder + QStringLiteral(": not a folder of its own");
        return false;
    }
    const uid_t me = ::geteuid();
    // Every folder above it must be one nobody else can change: its owner is this user or root, and it
    // is writable by others only with the sticky bit (as /tmp is). Missing ones are made private.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    // Every part but the last: for "/run/user/5/app" it checks /run, /run/user and /run/user/5;
    // the last is checked below.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        prefix += QLatin1Char('/') + parts[i];
        const QByteArray path = QFile::encodeName(prefix);
        // An existing folder is accepted here and judged by the checks that follow.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            why = prefix + QStringLiteral(": cannot make the folder (%1)").arg(SystemError(errno));
            return false;
        }
        struct stat info {};
        // stat follows links, so a parent that is a link is judged by its target.
        if (::stat(path.constData(), &info) != 0) {
            why = prefix + QStringLiteral(": cannot examine the folder (%1)").arg(SystemError(errno));
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            why = prefix + QStringLiteral(": not a folder");
            return false;
        }
        // 022 are the group and others write bits: mode 1777 passes, 0777 and 0775 fail.
        if ((info.st_uid != me && info.st_uid != 0) || ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0)) {
            why = prefix + QStringLiteral(": other users can change this folder");
            return false;
        }
    }

    const QByteArray path = QFile::encodeName(clean);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        why = clean + QStringLiteral(": cannot make the folder (%1)").arg(SystemError(errno));
        return false;
    }
    // Opened without following a link, so that what is checked is what is used.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW on a link gives ELOOP and O_DIRECTORY on a non-folder gives ENOTDIR; both
        // read as "not a folder".
        why = clean + (error == ENOTDIR || error == ELOOP
                           ? QStringLiteral(": not a folder")
                           : QStringLiteral(": cannot open the folder (%1)").arg(SystemError(error)));
        return false;
    }
    struct stat info {};
    bool fit = false;
    // Judged on the opened descriptor. Any mode bits other than exactly 0700, such as 0500 or
    // 0750, pass the write check and are reset to 0700 with fchmod.
    if (::fstat(fd, &info) != 0)
        why = clean + QStringLiteral(": cannot examine the folder (%1)").arg(SystemError(errno));
    else if (info.st_uid != me)
        why = clean + QStringLiteral(": the folder belongs to another user");
    else if ((info.st_mode & 022) != 0)
        // Others could have put anything in it.
        why = clean + QStringLiteral(": other users can write to this folder");
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = clean + QStringLiteral(": cannot make the folder private (%1)").arg(SystemError(errno));
    else
        fit = true;
    ::close(fd);
    return fit;
}

bool TBridgeServer::Listen(const QString& socketPath, QString& why) {
    Close();
    // A relative socket path is resolved against the current folder.
    const QString path = QFileInfo(socketPath).absoluteFilePath();
    if (!MakePrivateFolder(QFileInfo(path).absolutePath(), why))
        return false;

    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow a link, so a link at the path counts as something other than a socket.
    if (::lstat(name.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            why = path + QStringLiteral(": something other than a socket is in the way");
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(path);
        // A connect within ProbeMs means a live listener; a failed or slower connect is taken as a
        // dead run's file.
        if (probe.waitForConnected(ProbeMs)) {
            probe.abort();
            why = path + QStringLiteral(": another program listens at this socket");
            return false;
        }
        // Left by a run that died.
        if (::unlink(name.constData()) != 0) {
            why = path + QStringLiteral(": cannot remove the old socket (%1)").arg(SystemError(errno));
            return false;
        }
    } else if (errno != ENOENT) {
        why = path + QStringLiteral(": cannot examine the socket (%1)").arg(SystemError(errno));
        return false;
    }

    // Owner-only access on the socket file.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        why = path + QStringLiteral(": cannot listen (%1)").arg(server_->errorString());
        return false;
    }
    // Stored only on success; Close removes the file at this path.
    path_ = path;
    return true;
}
