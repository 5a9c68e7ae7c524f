// A web server on loopback for tests that drive a real browser: pages registered by path (and, when
// asked, by host name), everything else answered 404, and every request recorded.
//
// It listens on 127.0.0.1 at a port of its own choosing from construction on, and answers from a
// thread of its own, so a test may wait for the browser in any way (blocking calls included) while the
// browser loads pages. Names mapped to loopback with --host-resolver-rules="MAP *.test 127.0.0.1" reach
// it too: the Host header tells them apart. HTTP/1.1 as far as a browser needs it: one request per
// connection (answered with "Connection: close"), bodies by Content-Length, nothing cached.
// A POST is recorded with its body and answered like a GET of the same path.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

struct PageRequest {
    QByteArray method; // "GET", "POST", ...
    QByteArray path;   // the target up to any "?"
    QByteArray query;  // after the "?", without it
    QByteArray host;   // the Host header without its port, in lower case
    QByteArray contentType;
    QByteArray body;
};

class PageServer {
public:
    PageServer();
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    bool IsListening() const;
    quint16 Port() const;
    // "http://HOST:PORT/PATH" for a path starting with "/".
    QString Url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const;

    // Serves the body at the path (for any host, or only for the host given). A page for the host
    // comes before one for any host. Registering the same path again replaces the page.
    void AddPage(const QByteArray& path, const QByteArray& body,
                 const QByteArray& contentType = "text/html; charset=utf-8", const QByteArray& host = {});

    // Every request so far, in the order they arrived.
    QList<PageRequest> Requests() const;
    // The first request (arrived already or arriving within msecs) with that method and path, and that
    // host when one is given.
    std::optional<PageRequest> WaitForRequest(const QByteArray& method, const QByteArray& path, int msecs,
                                              const QByteArray& host = {}) const;

private:
    class Thread;
    struct Page {
        QByteArray host, path, contentType, body;
    };

    // Called on the server's thread.
    QByteArray Answer(const PageRequest& request);

    mutable QMutex mutex_;
    mutable QWaitCondition changed_;
    bool ready_ = false;
    bool listening_ = false;
    quint16 port_ = 0;
    QList<Page> pages_;
    QList<PageRequest> requests_;
    std::unique_ptr<Thread> thread_;
};
