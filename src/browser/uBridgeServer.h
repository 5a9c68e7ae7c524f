// The program's end of the bridge: the local server that vorkey-bridge connects to, and one
// connection's framing and calls (the wire's rules are in uBridgeWire.h).
//
// A connection reads 32-bit little-endian length-prefixed JSON objects. A length of 0 or over
// bridge::MaxMessageBytes is refused before anything of its body is kept (the body is skipped as it
// arrives), and a body that is not one JSON object with a non-empty string "type" is dropped.
//
// A call sends one request and waits for its reply by blocking on this connection's socket alone: it
// never runs the event loop, so nothing else of the program runs while it waits. Messages that arrive
// meanwhile are handed to onMessage in order, which must only keep them for later. A reply that
// answers no waiting request (a late reply to a call that timed out) is dropped by its id.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

class TBridgeConnection : public QObject {
    Q_OBJECT
public:
    // Takes the connected socket over.
    explicit TBridgeConnection(QLocalSocket* socket, QObject* parent = nullptr);
    ~TBridgeConnection() override;

    // The peer is still there.
    bool Connected() const { return !lost_; }
    bool InCall() const { return waitingId_ != 0; }

    // Sends the request with a fresh "id" and waits up to timeoutMs for its reply ({"type":"reply",
    // "id": N, "ok": ...}). False with `why` on a time-out, a lost connection, a malformed reply or a
    // reply with "ok" false; `reply` then holds nothing of use.
    bool Call(QJsonObject request, int timeoutMs, QJsonObject& reply, QString& why);

    // Every message that is not a reply, in arrival order. May run inside a call.
    std::function<void(const QJsonObject&)> onMessage;
    // A message was refused (malformed, oversized, or a reply nobody waits for).
    std::function<void()> onDropped;
    // The peer went away; runs once, possibly inside a call.
    std::function<void()> onLost;

private:
    // Reads what has arrived and routes every whole message.
    void Receive();
    void Route(const QByteArray& body);
    void MarkLost();
    void Drop();

    QLocalSocket* socket_;
    QByteArray buffer_;
    // Bytes of a refused message's body still to be skipped.
    std::uint64_t skip_ = 0;
    std::int32_t nextId_ = 1;
    std::int32_t waitingId_ = 0;
    std::optional<QJsonObject> reply_;
    bool replyMalformed_ = false;
    bool lost_ = false;
};

class TBridgeServer : public QObject {
    Q_OBJECT
public:
    explicit TBridgeServer(QObject* parent = nullptr);
    ~TBridgeServer() override;

    // Makes the socket's folder (mode 0700; its missing parents too) and listens at the path, owner-only.
    // Refuses a folder that is not this user's private folder (a link, another owner's, one others may
    // write to, or one below a folder others may change), a path taken by something other than a socket,
    // and a socket another program still listens at; a socket left by a run that died is removed first.
    bool Listen(const QString& socketPath, QString& why);
    void Close();
    bool Listening() const;
    QString SocketPath() const { return path_; }

    // Each accepted connection, already connected; the receiver takes it over.
    std::function<void(QLocalSocket*)> onConnection;

    // The folder check and making of Listen, on its own (for tests and callers that share the folder).
    static bool MakePrivateFolder(const QString& folder, QString& why);

private:
    QLocalServer* server_;
    QString path_;
};
