// The real vorkey-bridge, started as the browser starts it, with a local server of the test standing in
// for the program at $VORKEY_BRIDGE_SOCKET. Every wait has a deadline: a bridge that hangs fails the
// test instead of stopping it.
#include "TempDir.h"
#include "uBridgeWire.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int Deadline = 20000; // ms a step may take before the test counts the bridge as hung

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

const QString Origin = QString::fromLatin1(Bytes(bridge::ExtensionOrigins[0]));
const QString AddonId = QString::fromLatin1(Bytes(bridge::FirefoxExtensionId));
const QString Manifest = QStringLiteral("/home/u/.mozilla/native-messaging-hosts/com.brenmar.vorkey.json");

// Length prefixes: the browser's in the machine's byte order, the program's little-endian.
QByteArray BrowserLength(std::uint32_t length) {
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length);
}
QByteArray ProgramLength(std::uint32_t length) {
    const std::array<char, 4> bytes = bridge::EncodeLength(length);
    return QByteArray(bytes.data(), 4);
}
QByteArray FromBrowser(const QByteArray& json) {
    return BrowserLength(static_cast<std::uint32_t>(json.size())) + json;
}
QByteArray FromProgram(const QByteArray& json) {
    return ProgramLength(static_cast<std::uint32_t>(json.size())) + json;
}

const QByteArray NotRunning = FromBrowser(Bytes(bridge::NotRunningMessage));

// A relayable message of exactly `size` bytes with non-ASCII text in it.
QByteArray MessageOfSize(std::size_t size, char fill) {
    QByteArray json = "{\"type\":\"big\",\"text\":\"\xED\x95\x9C\xEA\xB8\x80\",\"pad\":\"";
    json += QByteArray(static_cast<qsizetype>(size) - json.size() - 2, fill);
    return json + "\"}";
}

// One run of the bridge: its process, the program's server at a socket path of its own, and the
// program's end of the bridge's connection once accepted.
class Session {
public:
    Session() : socketPath_(QString::fromStdString(temp_.File("bridge"))) {}
    ~Session() {
        if (bridge_.state() != QProcess::NotRunning) {
            bridge_.kill();
            bridge_.waitForFinished(Deadline);
        }
    }

    const TempDir& Temp() const { return temp_; }
    QProcess& Bridge() { return bridge_; }
    QLocalServer& Server() { return server_; }
    QLocalSocket* Program() { return program_; }
    void SetSocketPath(const std::string& path) { socketPath_ = QString::fromStdString(path); }

    void Listen() { ASSERT_TRUE(server_.listen(socketPath_)) << server_.errorString().toStdString(); }

    void Start(const QStringList& arguments = {Origin}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(bridge::SocketVariable), socketPath_);
        bridge_.setProcessEnvironment(environment);
        bridge_.start(QStringLiteral(VORKEY_BRIDGE_PROGRAM), arguments);
        ASSERT_TRUE(bridge_.waitForStarted(Deadline));
    }

    // The program listens, the bridge starts and connects to it.
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(Listen());
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(server_.waitForNewConnection(Deadline)) << "the bridge did not connect";
        program_ = server_.nextPendingConnection();
        ASSERT_NE(program_, nullptr);
    }

    // Whether the bridge made a connection (it has ended, so any connection it made is waiting).
    bool Connected() { return server_.waitForNewConnection(0); }

    void BrowserWrites(const QByteArray& bytes) {
        bridge_.write(bytes);
        while (bridge_.bytesToWrite() > 0)
            ASSERT_TRUE(bridge_.waitForBytesWritten(Deadline)) << "the bridge does not read its input";
    }
    void ProgramWrites(const QByteArray& bytes) {
        program_->write(bytes);
        while (program_->bytesToWrite() > 0)
            ASSERT_TRUE(program_->waitForBytesWritten(Deadline)) << "the bridge does not read the socket";
    }

    // The next `size` bytes the bridge writes to the browser; fewer when it ends or the deadline passes.
    QByteArray BrowserReads(qsizetype size) {
        const QDeadlineTimer deadline(Deadline);
        for (;;) {
            output_ += bridge_.readAllStandardOutput();
            if (output_.size() >= size || deadline.hasExpired() || !bridge_.waitForReadyRead(deadline.remainingTime()))
                break;
        }
        output_ += bridge_.readAllStandardOutput();
        const QByteArray taken = output_.left(size);
        output_.remove(0, taken.size());
        return taken;
    }
    // The next `size` bytes the bridge writes to the program; fewer when it disconnects or the deadline
    // passes.
    QByteArray ProgramReads(qsizetype size) {
        const QDeadlineTimer deadline(Deadline);
        QByteArray got;
        for (;;) {
            got += program_->read(size - got.size());
            if (got.size() >= size || deadline.hasExpired() || !program_->waitForReadyRead(deadline.remainingTime()))
                break;
        }
        got += program_->read(size - got.size());
        return got;
    }
    // Everything the bridge still writes to the program until it closes the connection.
    QByteArray ProgramReadsToEnd() {
        const QDeadlineTimer deadline(Deadline);
        QByteArray got;
        while (program_->state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            got += program_->readAll();
            program_->waitForReadyRead(deadline.remainingTime());
        }
        got += program_->readAll();
        EXPECT_EQ(program_->state(), QLocalSocket::UnconnectedState) << "the bridge kept the connection";
        return got;
    }

    // The bridge's exit status once it ended by itself; -1 when it hangs or crashed.
    int Finished() {
        if (!bridge_.waitForFinished(Deadline)) {
            ADD_FAILURE() << "the bridge did not end";
            return -1;
        }
        return bridge_.exitStatus() == QProcess::NormalExit ? bridge_.exitCode() : -1;
    }
    // What the bridge wrote to the browser that was not read yet (all of it once it ended).
    QByteArray RestOfOutput() {
        output_ += bridge_.readAllStandardOutput();
        return std::exchange(output_, QByteArray());
    }
    std::string Errors() { return bridge_.readAllStandardError().toStdString(); }

private:
    TempDir temp_;
    QString socketPath_;
    QLocalServer server_;
    QProcess bridge_;
    QLocalSocket* program_ = nullptr;
    QByteArray output_;
};

TEST(BridgeRelay, RelaysEveryMessageUnchangedBothWays) {
    const std::vector<QByteArray> messages = {
        R"({"type":"hello","version":1,"tabs":[],"front":-1})",
        // Non-ASCII texts: Korean, an accented letter, a character outside the basic plane.
        "{\"type\":\"tabUpdated\",\"tab\":{\"title\":\"\xED\x95\x9C\xEA\xB8\x80 caf\xC3\xA9 \xF0\x9F\x94\x91\"}}",
        // Escapes, blanks and member order stay as they were sent: bytes, not a re-written document.
        R"(  { "value":"\u00e9\ud83d\udd11\"\\" , "type" : "reply", "id":7 }  )",
        MessageOfSize(bridge::MaxMessageBytes, 'x'),
        "{\"type\":\"x\"}",
    };
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Connect());
    for (const QByteArray& json : messages) {
        SCOPED_TRACE(json.left(60).toStdString());
        ASSERT_NO_FATAL_FAILURE(s.BrowserWrites(FromBrowser(json)));
        EXPECT_EQ(s.ProgramReads(json.size() + 4), FromProgram(json));
        ASSERT_NO_FATAL_FAILURE(s.ProgramWrites(FromProgram(json)));
        EXPECT_EQ(s.BrowserReads(json.size() + 4), FromBrowser(json));
    }
    EXPECT_EQ(s.Bridge().state(), QProcess::Running);
}

TEST(BridgeRelay, MessagesMayArriveTogetherOrInPieces) {
    const std::vector<QByteArray> messages = {R"({"type":"a"})", "{\"type\":\"\xEA\xB0\x80\",\"n\":[1,2,3]}",
                                              R"({"type":"c","value":"last"})"};
    QByteArray fromBrowser, fromProgram;
    for (const QByteArray& json : messages) {
        fromBrowser += FromBrowser(json);
        fromProgram += FromProgram(json);
    }
    const qsizetype first = messages[0].size() + 4;
    const struct {
        const char* name;
        std::vector<qsizetype> cuts; // where the stream is cut into writes
    } cases[] = {
        {"all three in one write", {}},
        {"the length prefixes cut", {1, 3, first + 2, first + 3}},
        {"prefix and body apart", {4, first, first + 4}},
        {"a message across two writes", {first + 7}},
        {"byte by byte",
         [&] {
             std::vector<qsizetype> all;
             for (qsizetype i = 1; i < fromBrowser.size(); ++i)
                 all.push_back(i);
             return all;
         }()},
    };
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype from = 0;
        for (std::size_t i = 0; i <= c.cuts.size(); ++i) {
            const qsizetype to = i < c.cuts.size() ? c.cuts[i] : fromBrowser.size();
            ASSERT_NO_FATAL_FAILURE(s.BrowserWrites(fromBrowser.mid(from, to - from)));
            ASSERT_NO_FATAL_FAILURE(s.ProgramWrites(fromProgram.mid(from, to - from)));
            from = to;
        }
        EXPECT_EQ(s.ProgramReads(fromProgram.size()), fromProgram);
        EXPECT_EQ(s.BrowserReads(fromBrowser.size()), fromBrowser);
    }
}

TEST(BridgeRelay, ABadMessageFromTheBrowserEndsTheBridge) {
    const QByteArray good = R"({"type":"hello"})";
    const struct {
        const char* name;
        QByteArray bytes;
        bool closeInput = false;
    } cases[] = {
        {"length 0", BrowserLength(0)},
        // Only the prefix is sent: the bridge must refuse it without waiting for the body.
        {"one byte over the limit", BrowserLength(bridge::MaxMessageBytes + 1)},
        {"4 GiB", BrowserLength(0xFFFFFFFF)},
        {"one byte over the limit, body sent", FromBrowser(MessageOfSize(bridge::MaxMessageBytes + 1, 'y'))},
        {"an array", FromBrowser(R"([{"type":"hello"}])")},
        {"a string", FromBrowser(R"("hello")")},
        {"no type", FromBrowser(R"({"kind":"hello"})")},
        {"a type that is no string", FromBrowser(R"({"type":1})")},
        {"an empty type", FromBrowser(R"({"type":""})")},
        {"JSON cut off", FromBrowser(R"({"type":"hel)")},
        {"two objects in one message", FromBrowser(R"({"type":"a"}{"type":"b"})")},
        {"input ending inside a message", BrowserLength(100) + R"({"type":"hel)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.BrowserWrites(FromBrowser(good)));
        // A message too long for the pipe is not read whole by a bridge that refuses it early.
        s.Bridge().write(c.bytes);
        if (c.closeInput)
            s.Bridge().closeWriteChannel();
        EXPECT_EQ(s.Finished(), 1);
        EXPECT_NE(s.Errors().find("vorkey-bridge: "), std::string::npos);
        // What came before reached the program; nothing of the bad message did, and nothing more.
        EXPECT_EQ(s.ProgramReadsToEnd(), FromProgram(good));
        EXPECT_EQ(s.RestOfOutput(), QByteArray());
    }
}

TEST(BridgeRelay, TheProgramsBadMessagesAreDroppedAndABadLengthEndsTheBridge) {
    const QByteArray before = R"({"type":"reply","id":1})";
    const QByteArray after = "{\"type\":\"reply\",\"id\":2,\"value\":\"\xEB\x82\x98\"}";
    const struct {
        const char* name;
        QByteArray bytes;
        bool endsBridge;
    } cases[] = {
        {"an array", FromProgram(R"([{"type":"x"}])"), false},
        {"no type", FromProgram(R"({"id":3})"), false},
        {"a type that is no string", FromProgram(R"({"type":{}})"), false},
        {"JSON cut off", FromProgram(R"({"type":"reply","id":)"), false},
        {"not JSON", FromProgram("\xFF\xFE garbage"), false},
        {"length 0", ProgramLength(0), true},
        // Only the prefix is sent: the bridge must not wait for a body it refuses.
        {"one byte over the limit", ProgramLength(bridge::MaxMessageBytes + 1), true},
        {"4 GiB", ProgramLength(0xFFFFFFFF), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.ProgramWrites(FromProgram(before) + c.bytes + FromProgram(after)));
        if (c.endsBridge) {
            EXPECT_EQ(s.Finished(), 1);
            EXPECT_EQ(s.RestOfOutput(), FromBrowser(before) + NotRunning);
            EXPECT_EQ(s.ProgramReadsToEnd(), QByteArray());
        } else {
            EXPECT_EQ(s.BrowserReads(FromBrowser(before).size() + FromBrowser(after).size()),
                      FromBrowser(before) + FromBrowser(after));
            EXPECT_EQ(s.Bridge().state(), QProcess::Running);
            // The bridge still relays the browser's messages.
            ASSERT_NO_FATAL_FAILURE(s.BrowserWrites(FromBrowser(before)));
            EXPECT_EQ(s.ProgramReads(FromProgram(before).size()), FromProgram(before));
        }
    }
}

TEST(BridgeRelay, OnlyOurExtensionMayStartIt) {
    const struct {
        const char* name;
        QStringList arguments;
        bool accepted;
    } cases[] = {
        {"our origin", {Origin}, true},
        {"our origin, more arguments after it", {Origin, QStringLiteral("--parent-window=0")}, true},
        {"no origin", {}, false},
        {"an empty origin", {QString()}, false},
        {"another extension", {QStringLiteral("chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/")}, false},
        {"our ID without the slash", {Origin.chopped(1)}, false},
        {"our origin and more", {Origin + QStringLiteral("x/")}, false},
        {"our origin in capitals", {Origin.toUpper()}, false},
        {"a web page", {QStringLiteral("https://example.com/")}, false},
        {"our origin second", {QStringLiteral("--parent-window=0"), Origin}, false},
        // Firefox: the host manifest's path, then the add-on ID.
        {"Firefox: our manifest and add-on ID", {Manifest, AddonId}, true},
        {"Firefox: the system-wide manifest",
         {QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/com.brenmar.vorkey.json"), AddonId},
         true},
        {"Firefox: another add-on", {Manifest, QStringLiteral("other@example.com")}, false},
        {"Firefox: our add-on ID and more", {Manifest, AddonId + QStringLiteral("x")}, false},
        {"Firefox: our add-on ID in capitals", {Manifest, AddonId.toUpper()}, false},
        {"Firefox: no add-on ID", {Manifest}, false},
        {"Firefox: our add-on ID alone", {AddonId}, false},
        {"Firefox: our add-on ID first", {AddonId, Manifest}, false},
        {"Firefox: a relative manifest path", {QStringLiteral("com.brenmar.vorkey.json"), AddonId}, false},
        {"Firefox: another host's manifest",
         {QStringLiteral("/home/u/.mozilla/native-messaging-hosts/other.json"), AddonId},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.Listen());
        ASSERT_NO_FATAL_FAILURE(s.Start(c.arguments));
        if (c.accepted) {
            EXPECT_TRUE(s.Server().waitForNewConnection(Deadline));
            s.Bridge().closeWriteChannel();
            EXPECT_EQ(s.Finished(), 0);
        } else {
            EXPECT_EQ(s.Finished(), 1);
            EXPECT_NE(s.Errors().find("refused"), std::string::npos);
            EXPECT_FALSE(s.Connected());
        }
        EXPECT_EQ(s.RestOfOutput(), QByteArray());
    }
}

// Makes a socket file at the path that nobody listens on, as a killed program leaves it.
void MakeStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(BridgeRelay, TellsTheBrowserWhenTheProgramIsNotRunning) {
    const struct {
        const char* name;
        std::function<std::string(const TempDir&)> prepare; // answers the socket path
    } cases[] = {
        {"nothing at the path", [](const TempDir& t) { return t.File("bridge"); }},
        {"no such folder", [](const TempDir& t) { return t.File("missing/bridge"); }},
        {"a socket nobody listens on",
         [](const TempDir& t) {
             MakeStaleSocket(t.File("bridge"));
             return t.File("bridge");
         }},
        {"a plain file",
         [](const TempDir& t) {
             WriteBytes(t.File("bridge"), "x");
             return t.File("bridge");
         }},
        {"a path too long for a socket", [](const TempDir& t) { return t.File(std::string(200, 'b')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.SetSocketPath(c.prepare(s.Temp()));
        ASSERT_NO_FATAL_FAILURE(s.Start());
        EXPECT_EQ(s.Finished(), 0);
        EXPECT_EQ(s.RestOfOutput(), NotRunning);
        EXPECT_NE(s.Errors().find("not running"), std::string::npos);
    }
}

TEST(BridgeRelay, RefusesAProgramOfAnotherAccount) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another account";
    // Another account listens where the bridge looks (as in a shared temporary folder): it would get
    // the user's logins, so the bridge counts the program as not running.
    Session s;
    ASSERT_EQ(::chmod(s.Temp().Path().c_str(), 0711), 0);
    const std::string folder = s.Temp().File("shared");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string path = folder + "/bridge";
    int ready[2], done[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the parent has threads.
        ::close(ready[0]);
        ::close(done[1]);
        if (::setgid(54322) != 0 || ::setuid(54321) != 0)
            ::_exit(100);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(101);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(102);
        const ssize_t ignored = ::read(done[0], &byte, 1); // until the parent has seen the bridge end
        (void)ignored;
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other account could not listen";
    s.SetSocketPath(path);
    ASSERT_NO_FATAL_FAILURE(s.Start());
    EXPECT_EQ(s.Finished(), 0);
    EXPECT_EQ(s.RestOfOutput(), NotRunning);
    EXPECT_NE(s.Errors().find("another account"), std::string::npos);
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(BridgeRelay, TellsTheBrowserWhenTheProgramGoesAway) {
    const QByteArray message = "{\"type\":\"reply\",\"id\":1,\"value\":\"\xEA\xB0\x80\"}";
    const struct {
        const char* name;
        QByteArray lastBytes; // what the program sends before it goes
        QByteArray relayed;   // what of it reaches the browser before notRunning
    } cases[] = {
        {"between messages", FromProgram(message), FromBrowser(message)},
        {"inside a message's prefix", FromProgram(message) + ProgramLength(40).left(2), FromBrowser(message)},
        {"inside a message's body", FromProgram(message) + FromProgram(message).left(12), FromBrowser(message)},
        {"without a word", QByteArray(), QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        if (!c.lastBytes.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(s.ProgramWrites(c.lastBytes));
        }
        s.Program()->disconnectFromServer();
        EXPECT_EQ(s.Finished(), 0);
        EXPECT_EQ(s.RestOfOutput(), c.relayed + NotRunning);
    }
}

TEST(BridgeRelay, TheEndOfTheBrowsersInputClosesTheSocket) {
    const QByteArray message = R"({"type":"tabClosed","tab":3})";
    const struct {
        const char* name;
        QByteArray lastBytes; // what the browser sends right before its input ends
    } cases[] = {
        {"between messages", QByteArray()},
        {"right after a message", FromBrowser(message)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_NO_FATAL_FAILURE(s.BrowserWrites(c.lastBytes));
        s.Bridge().closeWriteChannel();
        // A message read whole still reaches the program before the socket closes.
        EXPECT_EQ(s.ProgramReadsToEnd(), c.lastBytes.isEmpty() ? QByteArray() : FromProgram(message));
        EXPECT_EQ(s.Finished(), 0);
        EXPECT_EQ(s.RestOfOutput(), QByteArray());
    }
}

// A browser that writes a big message before it reads one: the bridge must take the browser's message
// while its own big message to the browser waits, or both would wait for each other forever.
TEST(BridgeRelay, BigMessagesCrossWithoutWaitingForEachOther) {
    Session s;
    // The bridge's output goes to a pipe that the test reads only at the end.
    const std::string output = s.Temp().File("output");
    ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    const int reader = ::open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::unique_ptr<int, void (*)(int*)> closeReader(new int(reader), [](int* fd) {
        ::close(*fd);
        delete fd;
    });
    s.Bridge().setStandardOutputFile(QString::fromStdString(output));
    ASSERT_NO_FATAL_FAILURE(s.Connect());

    const QByteArray toBrowser = MessageOfSize(bridge::MaxMessageBytes, 'p');
    const QByteArray toProgram = MessageOfSize(bridge::MaxMessageBytes, 'b');
    ASSERT_NO_FATAL_FAILURE(s.ProgramWrites(FromProgram(toBrowser)));
    // The bridge has started on the message to the browser, which the browser does not read yet.
    pollfd started{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&started, 1, Deadline), 1);

    ASSERT_NO_FATAL_FAILURE(s.BrowserWrites(FromBrowser(toProgram)));
    EXPECT_EQ(s.ProgramReads(FromProgram(toProgram).size()), FromProgram(toProgram));

    // Now the browser reads, and gets its message whole.
    QByteArray got;
    const QDeadlineTimer deadline(Deadline);
    std::vector<char> buffer(65536);
    while (got.size() < FromBrowser(toBrowser).size() && !deadline.hasExpired()) {
        pollfd readable{reader, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(deadline.remainingTime())) != 1)
            break;
        const ssize_t n = ::read(reader, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        got.append(buffer.data(), n);
    }
    EXPECT_EQ(got, FromBrowser(toBrowser));
}

} // namespace
