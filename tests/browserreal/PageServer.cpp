/*
 * A small HTTP/1.1 server on localhost, on its own thread, serves the pages registered with it and
 * records every request it receives. The constructor starts the thread and blocks until the listen
 * attempt has finished. Each accepted connection buffers bytes until ParseRequest yields a whole
 * request, which Answer records and answers before the socket is closed. One mutex guards the
 * pages, requests, port and readiness shared by the calling thread and the server thread, and one
 * condition variable wakes both the constructor and WaitForRequest.
 */
#include "PageServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// A request larger than this is answered 400 and its connection closed.
constexpr qsizetype MaxRequestBytes = 8 * 1024 * 1024;

// Every answer closes the connection and forbids caching, so each page load reaches the server
// again and is recorded.
QByteArray Response(const QByteArray& status, const QByteArray& contentType, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// Parses one whole request from the start of the buffer. nullopt while it is incomplete; a request
// with an empty method when it cannot be read or is too large (answered 400).
std::optional<PageRequest> ParseRequest(const QByteArray& buffer) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // A head with no end yet but already over the limit yields the empty-method request, so it is
    // refused rather than buffered without bound.
    if (headEnd < 0)
        return buffer.size() > MaxRequestBytes ? std::optional(PageRequest{}) : std::nullopt;
    // Lines are split on '\n' only, and the trailing '\r' goes with the later trimmed() calls.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[0].size())
        return PageRequest{};
    PageRequest request;
    request.method = requestLine[0];
    const QByteArray& target = requestLine[1];
    // For example, "/inner?who=same" gives the path "/inner" and the query "who=same".
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "host") {
            const qsizetype portColon = value.lastIndexOf(':');
            request.host = (portColon < 0 || value.endsWith(']') ? value : value.left(portColon)).toLower();
        } else if (name == "content-length") {
            bool ok = false;
            contentLength = value.toLongLong(&ok);
            if (!ok || contentLength < 0 || contentLength > MaxRequestBytes)
                return PageRequest{};
        } else if (name == "content-type") {
            request.contentType = value;
        }
    }
    const qsizetype bodyStart = headEnd + 4;
    // The body has not fully arrived yet, so the caller keeps buffering and parses again on the
    // next read.
    if (buffer.size() - bodyStart < contentLength)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, contentLength);
    return request;
}

} // namespace

class PageServer::Thread : public QThread {
public:
    explicit Thread(PageServer& owner) : owner_(owner) {}

protected:
    void run() override {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which Url then reads through Port().
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        {
            QMutexLocker lock(&owner_.mutex_);
            owner_.listening_ = listening;
            owner_.port_ = listening ? server.serverPort() : 0;
            // ready_ is set even when listening failed, so the constructor never waits forever;
            // IsListening tells the two cases apart.
            owner_.ready_ = true;
            owner_.changed_.wakeAll();
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                Serve(socket);
        });
        exec();
    }

private:
    void Serve(QTcpSocket* socket) {
        struct Connection {
            QByteArray buffer;
            bool answered = false;
        };
        auto connection = std::make_shared<Connection>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            const QByteArray bytes = socket->readAll();
            // Bytes that arrive after the answer are still read, so they leave the socket, but
            // they are dropped.
            if (connection->answered)
                return;
            connection->buffer.append(bytes);
            const std::optional<PageRequest> request = ParseRequest(connection->buffer);
            if (!request)
                return;
            // Marking the request answered before writing makes any later readyRead on this
            // connection a no-op.
            connection->answered = true;
            socket->write(request->method.isEmpty() ? Response("400 Bad Request", "text/plain", "bad request")
                                                    : owner_.Answer(*request));
            socket->disconnectFromHost();
        });
    }

    PageServer& owner_;
};

PageServer::PageServer() : thread_(std::make_unique<Thread>(*this)) {
    thread_->start();
    QMutexLocker lock(&mutex_);
    while (!ready_)
        changed_.wait(&mutex_);
}

PageServer::~PageServer() {
    // The thread must be stopped and joined before the mutex and lists it uses are destroyed with
    // this object.
    thread_->quit();
    thread_->wait();
}

bool PageServer::IsListening() const {
    QMutexLocker lock(&mutex_);
    return listening_;
}

quint16 PageServer::Port() const {
    QMutexLocker lock(&mutex_);
    return port_;
}

QString PageServer::Url(const QString& path, const QString& host) const {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(Port()).arg(path);
}

void PageServer::AddPage(const QByteArray& path, const QByteArray& body, const QByteArray& contentType,
                         const QByteArray& host) {
    QMutexLocker lock(&mutex_);
    const QByteArray lowerHost = host.toLower();
    for (Page& page : pages_) {
        // A page with the same path and host is replaced in place rather than added twice.
        if (page.path == path && page.host == lowerHost) {
            page.body = body;
            page.contentType = contentType;
            return;
        }
    }
    pages_.append({lowerHost, path, contentType, body});
}

QByteArray PageServer::Answer(const PageRequest& request) {
    QMutexLocker lock(&mutex_);
    // Every request is recorded, including ones answered 404, and waiters in WaitForRequest are
    // woken.
    requests_.append(request);
    changed_.wakeAll();
    const Page* found = nullptr;
    for (const Page& page : pages_) {
        // A page registered for the request's host always wins. Otherwise the first page with an
        // empty host serves any host.
        if (page.path == request.path && (page.host == request.host || (page.host.isEmpty() && !found)))
            found = &page;
    }
    if (!found)
        return Response("404 Not Found", "text/html; charset=utf-8", "<!DOCTYPE html><title>Not found</title>");
    return Response("200 OK", found->contentType, found->body);
}

QList<PageRequest> PageServer::Requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

std::optional<PageRequest> PageServer::WaitForRequest(const QByteArray& method, const QByteArray& path, int msecs,
                                                      const QByteArray& host) const {
    // The deadline is created before the lock is taken, so msecs bounds the whole wait.
    const QDeadlineTimer deadline(msecs);
    QMutexLocker lock(&mutex_);
    for (;;) {
        for (const PageRequest& request : requests_) {
            if (request.method == method && request.path == path && (host.isEmpty() || request.host == host.toLower()))
                return request;
        }
        // Each new request rescans the list from the start. A timeout returns nullopt.
        if (!changed_.wait(&mutex_, deadline))
            return std::nullopt;
    }
}
