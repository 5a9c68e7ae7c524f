// The loopback page server, asked by a plain socket from the test's own thread while the test blocks:
// what it answers and what it records.
#include "PageServer.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Reply {
    QByteArray status; // the status line
    QByteArray head;
    QByteArray body;
};

// Sends the bytes in the given pieces (one after another, as a slow client would) and reads the answer
// until the server closes the connection.
Reply Ask(const PageServer& server, const QList<QByteArray>& pieces) {
    // EXPECT rather than ASSERT here, since gtest's ASSERT macros only work in functions returning
    // void; after a failed connect the reads below simply find nothing.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.Port());
    EXPECT_TRUE(socket.waitForConnected(5000));
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        // Waiting after each piece keeps the pieces apart in time, so the server sees one request
        // arrive in several reads.
        socket.waitForBytesWritten(5000);
    }
    QByteArray all;
    // Reads until the server closes the connection or 5 s pass with nothing new; the readAll after
    // the loop takes bytes that came in with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        all += socket.readAll();
    all += socket.readAll();
    const qsizetype headEnd = all.indexOf("\r\n\r\n");
    Reply reply;
    reply.head = all.left(headEnd);
    reply.status = reply.head.left(reply.head.indexOf("\r\n"));
    // With no blank line in the answer, headEnd is -1 and the body stays empty.
    reply.body = headEnd < 0 ? QByteArray() : all.mid(headEnd + 4);
    return reply;
}

// A GET has no body, so its blank line ends the request.
QByteArray Get(const QByteArray& target, const QByteArray& host) {
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: test\r\n\r\n";
}

// Url puts the server's port after whatever host it is given, so a name that a resolver maps to
// loopback gets the same port as 127.0.0.1.
TEST(PageServer, ListensOnLoopbackAtItsOwnPort) {
    PageServer server;
    ASSERT_TRUE(server.IsListening());
    EXPECT_NE(server.Port(), 0);
    EXPECT_EQ(server.Url("/a"), QStringLiteral("http://127.0.0.1:%1/a").arg(server.Port()));
    EXPECT_EQ(server.Url("/a", "b.test"), QStringLiteral("http://b.test:%1/a").arg(server.Port()));
}

TEST(PageServer, AnswersRegisteredPagesByPathAndHost) {
    PageServer server;
    // /login is registered for any host and again for B.test, given in upper case; /replaced is
    // registered twice and the second must win.
    server.AddPage("/login", "<p>any host</p>");
    server.AddPage("/login", "<p>only b</p>", "text/html; charset=utf-8", "B.test");
    server.AddPage("/data.js", "var x;", "text/javascript");
    server.AddPage("/replaced", "old");
    server.AddPage("/replaced", "new");
    const QByteArray port = QByteArray::number(server.Port());

    // Row two expects the B.test page for a Host of b.test and shows the query playing no part in
    // matching; row four sends a Host with no port; the last two expect the default HTML type on a
    // 404, and /login/ not to match /login.
    struct Case {
        QByteArray target, host;
        QByteArray status, contentType, body;
    } cases[] = {
        {"/login", "a.test:" + port, "HTTP/1.1 200 OK", "text/html; charset=utf-8", "<p>any host</p>"},
        {"/login?next=%2F", "b.test:" + port, "HTTP/1.1 200 OK", "text/html; charset=utf-8", "<p>only b</p>"},
        {"/data.js", "127.0.0.1:" + port, "HTTP/1.1 200 OK", "text/javascript", "var x;"},
        {"/replaced", "127.0.0.1", "HTTP/1.1 200 OK", "text/html; charset=utf-8", "new"},
        {"/missing", "a.test:" + port, "HTTP/1.1 404 Not Found", "text/html; charset=utf-8", ""},
        {"/login/", "a.test:" + port, "HTTP/1.1 404 Not Found", "text/html; charset=utf-8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " at " + c.host.toStdString());
        const Reply reply = Ask(server, {Get(c.target, c.host)});
        EXPECT_EQ(reply.status, c.status);
        EXPECT_TRUE(reply.head.contains("\r\nContent-Type: " + c.contentType + "\r\n")) << reply.head.toStdString();
        // The length is checked against the body actually received, so it also holds for the empty
        // 404 bodies.
        EXPECT_TRUE(reply.head.contains("\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n"));
        // Rows with an empty expected body, the 404s, check only status and headers.
        if (!c.body.isEmpty()) {
            EXPECT_EQ(reply.body, c.body);
        }
    }

    const QList<PageRequest> requests = server.Requests();
    // 404s are recorded too, so the six cases must give six requests, in the order sent.
    ASSERT_EQ(requests.size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/login");
    // The query is the text after "?", still percent-encoded.
    EXPECT_EQ(requests[1].query, "next=%2F");
    EXPECT_EQ(requests[1].host, "b.test");
    // A Host header with no port is recorded as sent.
    EXPECT_EQ(requests[3].host, "127.0.0.1");
}

TEST(PageServer, RecordsPostBodiesArrivingInPieces) {
    PageServer server;
    server.AddPage("/session", "<p>welcome</p>");
    const QByteArray body = "user=kim&pass=s%C3%A9cret";
    const QByteArray head = "POST /session HTTP/1.1\r\nHost: a.test\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n";

    // The first cut falls inside the request line, after 20 bytes; the second piece carries the
    // rest of the head and the first 5 body bytes, so the server must join pieces both before and
    // after the blank line.
    const Reply reply = Ask(server, {head.left(20), head.mid(20) + body.left(5), body.mid(5)});
    EXPECT_EQ(reply.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.body, "<p>welcome</p>");

    // A 0 ms wait looks only at requests already recorded, so this relies on the POST being
    // recorded by the time its answer was read.
    const std::optional<PageRequest> post = server.WaitForRequest("POST", "/session", 0, "a.test");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->body, body);
    EXPECT_EQ(post->contentType, "application/x-www-form-urlencoded");
    // Method, path and, when given, host must all match: a GET of the same path and a POST for
    // another host find nothing.
    EXPECT_FALSE(server.WaitForRequest("GET", "/session", 0));
    EXPECT_FALSE(server.WaitForRequest("POST", "/session", 0, "b.test"));
}

TEST(PageServer, RefusesRequestsItCannotRead) {
    PageServer server;
    server.AddPage("/", "home");
    // A request line with no target or version, a negative Content-Length, and one that is not a
    // number.
    const QList<QByteArray> bad[] = {
        {"NONSENSE\r\n\r\n"},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: -4\r\n\r\nbody"},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: many\r\n\r\nbody"},
    };
    for (const auto& pieces : bad) {
        SCOPED_TRACE(pieces[0].toStdString());
        EXPECT_EQ(Ask(server, pieces).status, "HTTP/1.1 400 Bad Request");
    }
    // Refused requests are not recorded.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST(PageServer, WaitForRequestSeesARequestThatArrivesWhileItWaits) {
    PageServer server;
    server.AddPage("/late", "late");
    // The client is a thread of its own here, since WaitForRequest blocks this one.
    std::thread client([&server] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.Port());
        socket.waitForConnected(5000);
        socket.write(Get("/late", "a.test"));
        socket.waitForBytesWritten(5000);
        // Keeps the connection open until the server closes it after answering.
        socket.waitForDisconnected(5000);
    });
    // May start before the client has connected, so the wait must wake for a request recorded
    // after it began.
    const std::optional<PageRequest> request = server.WaitForRequest("GET", "/late", 10000);
    // Joined before the ASSERT, since leaving the test with a joinable std::thread would call
    // std::terminate.
    client.join();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->host, "a.test");
}

} // namespace
