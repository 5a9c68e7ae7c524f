// The provider's end of the bridge socket: where and how it listens, and what it does with messages
// that break the wire's or the messages' contract.
#include "ChromeRig.h"
#include "uBridgeServer.h"
#include "uBridgeWire.h"
#include "uBrowserMessages.h"

#include <QJsonDocument>
#include <QLocalServer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace fake;

// Compact JSON of the message behind the wire's 4-byte length prefix, so it can go through SendRaw
// next to deliberately broken bytes.
QByteArray Framed(const QJsonObject& message) {
    return FakeExtension::Frame(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// A tabOpened for tab 5 with one field replaced, or removed when the value is
// QJsonValue::Undefined; TabWith("window", Undefined) gives a tab lacking its window key.
QJsonObject TabWith(const char* key, const QJsonValue& value) {
    QJsonObject tab = Tab(5, "http://a.example/");
    if (value.isUndefined())
        tab.remove(key);
    else
        tab.insert(key, value);
    return TabOpened(tab);
}

// The message is taken by value, so the caller's object, such as the test's hello, stays intact
// for the other cases.
QJsonObject With(QJsonObject message, const char* key, const QJsonValue& value) {
    if (value.isUndefined())
        message.remove(key);
    else
        message.insert(key, value);
    return message;
}

// A length over the limit, followed by that many bytes that would read as a good message.
QByteArray Oversized() {
    QByteArray body = QJsonDocument(TabOpened(Tab(8, "http://big.example/"))).toJson(QJsonDocument::Compact);
    // Pads with spaces to exactly MaxMessageBytes + 1 bytes, so the body still parses as valid
    // JSON and only its length breaks the limit. An 80-byte body against a 1000-byte limit gets
    // 921 spaces, making 1001.
    body.append(QByteArray(static_cast<qsizetype>(bridge::MaxMessageBytes) + 1 - body.size(), ' '));
    return FakeExtension::Frame(body);
}

// Each case goes alone over one connection and must count as dropped, add no event and register no
// tab. Afterwards valid messages must still be taken, showing a dropped message neither breaks the
// framing nor closes the connection.
TEST(ChromeWire, MessagesThatBreakTheContractAreDroppedAndTheNextOneCounts) {
    const QString emoji = QString::fromUtf8("😀"); // two UTF-16 code units
    const QJsonObject hello = Hello({Tab(1, "http://a.example/")}, 1);
    const struct {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", FakeExtension::Frame("hello there")},
        {"JSON that is no object", FakeExtension::Frame("[1,2]")},
        {"no type", Framed({{"tab", 1}})},
        {"an empty type", Framed({{"type", ""}})},
        {"a type that is no text", Framed({{"type", 3}})},
        {"an unknown type", Framed({{"type", "mystery"}})},
        {"a negative tab", Framed(TabWith("tab", -1))},
        {"a tab beyond 2^31-1", Framed(TabWith("tab", 2147483648.0))},
        {"a tab that is not whole", Framed(TabWith("tab", 1.5))},
        {"a tab given as text", Framed(TabWith("tab", "5"))},
        {"a tab without its window", Framed(TabWith("window", QJsonValue::Undefined))},
        {"an address too long", Framed(TabWith("url", QString(browsermsg::MaxUrl + 1, 'a')))},
        {"an address too long in UTF-16 units", Framed(TabWith("url", emoji.repeated(browsermsg::MaxUrl / 2 + 1)))},
        {"a title too long", Framed(TabWith("title", QString(browsermsg::MaxTitle + 1, 't')))},
        {"html that is neither true nor false", Framed(TabWith("html", "yes"))},
        {"hello of another version", Framed(With(hello, "version", 2))},
        {"hello whose tabs are no list", Framed(With(hello, "tabs", QJsonObject()))},
        {"hello with a broken tab", Framed(Hello({Tab(1, "http://a.example/"), QJsonObject{{"tab", 2}}}, 1))},
        {"hello without its agent", Framed(With(hello, "agent", QJsonValue::Undefined))},
        {"hello with an agent too long", Framed(With(hello, "agent", QString(browsermsg::MaxAgent + 1, 'g')))},
        {"hello with a front tab below -1", Framed(With(hello, "front", -2))},
        {"a focus without its tab", Framed({{"type", "focus"}})},
        {"a document complete without late",
         Framed(With(DocumentComplete(Tab(1, "http://a.example/"), 0, "http://a.example/"), "late",
                     QJsonValue::Undefined))},
        {"a navigation without its frame",
         Framed(With(BeforeNavigate(1, 0, "http://a.example/"), "frame", QJsonValue::Undefined))},
        {"a reply nobody waits for", Framed({{"type", "reply"}, {"id", 1}, {"ok", true}})},
        {"an empty message", QByteArray(4, '\0')},
        {"a message over the limit", Oversized()},
    };
    ChromeRig rig;
    rig.Connect();
    for (const auto& c : cases) {
        // Counters are read before each case, so each comparison covers only that case.
        const std::uint64_t dropped = rig.provider.Counters().dropped;
        const std::uint64_t events = rig.provider.Counters().events;
        // Waits until the provider has taken one more message; if it never does, the test stops
        // here rather than blaming a later case.
        ASSERT_TRUE(rig.SendRaw(c.bytes)) << c.label;
        EXPECT_EQ(rig.provider.Counters().dropped, dropped + 1) << c.label;
        EXPECT_EQ(rig.provider.Counters().events, events) << c.label;
        // This holds even for the hello whose first tab is valid, so a hello with one broken tab
        // is rejected as a whole.
        EXPECT_TRUE(rig.provider.Tabs().empty()) << c.label;
    }

    // The stream is still in step: the longest texts the contract allows, and a plain message, count.
    ASSERT_TRUE(
        rig.Send(TabOpened(Tab(3, emoji.repeated(browsermsg::MaxUrl / 2), QString(browsermsg::MaxTitle, 't')))));
    // The longest allowed URL and title, counted in UTF-16 units, must pass where one unit more
    // was dropped above.
    ASSERT_TRUE(rig.Send(TabOpened(Tab(4, "http://b.example/"))));
    const std::vector<TChromeTabInfo> tabs = rig.provider.Tabs();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].tab, 3);
    EXPECT_EQ(tabs[1].url, "http://b.example/");
    // The connection survived every broken message.
    EXPECT_EQ(rig.provider.ConnectionCount(), 1);
}

TEST(ChromeWire, MessagesSplitAcrossReadsAndSeveralInOneReadAreAllTaken) {
    ChromeRig rig;
    rig.Connect();
    // Three frames cut into two writes at a point past the middle, so the provider must join
    // pieces from separate reads and also find several frames in one read.
    QByteArray bytes = Framed(TabOpened(Tab(1, "http://a.example/"))) + Framed(TabOpened(Tab(2, "http://b.example/"))) +
                       Framed(Focus(2));
    const qsizetype half = bytes.size() / 2 + 3;
    const std::uint64_t target = rig.Taken() + 3;
    rig.Ext().SendRaw(bytes.left(half));
    rig.Ext().SendRaw(bytes.mid(half));
    ASSERT_TRUE(rig.WaitTaken(target));
    EXPECT_EQ(rig.provider.Tabs().size(), 2u);
    // The focus on tab 2 comes last in the stream, so the front window matching tab 2 shows it was
    // parsed after the split.
    EXPECT_EQ(rig.provider.FindWindow(BrowserFrameClass), rig.WindowOf(2));
}

// A socket file nobody listens at, as a run that died leaves it.
void MakeStaleSocket(const std::string& path) {
    // Binds without listening, then closes, leaving a socket file on disk that refuses every
    // connection.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero that the value-initialised address supplies.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // A failed ASSERT here returns only from this helper; the calling case still goes on to
    // Listen.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    // lstat reports a link's own mode, not its target's; a missing path gives 0, which S_ISSOCK
    // rejects.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Every case sets up a fresh folder and calls Listen. A refusal must come with a reason; an
// accepted socket must have no group or other bits, sit in a folder that is exactly 0700, and take
// a connection.
TEST(ChromeWire, ListenMakesAPrivateFolderAndRefusesAnyOther) {
    struct Case {
        const char* label;
        const char* socket; // inside the test's folder
        std::function<void(const TempDir&)> setUp;
        bool listens;
    };
    const Case cases[] = {
        {"a new folder and its missing parents", "a/b/bridge", [](const TempDir&) {}, true},
        {"a private folder that exists", "s/bridge", [](const TempDir& d) { ::mkdir(d.File("s").c_str(), 0700); },
         true},
        {"a folder of this user's that others may enter is made private", "s/bridge",
         [](const TempDir& d) {
             ::mkdir(d.File("s").c_str(), 0700);
             ::chmod(d.File("s").c_str(), 0755);
         },
         true},
        {"a folder others may write to", "s/bridge",
         [](const TempDir& d) {
             ::mkdir(d.File("s").c_str(), 0700);
             ::chmod(d.File("s").c_str(), 0777);
         },
         false},
        {"a parent folder others may change", "p/s/bridge",
         [](const TempDir& d) {
             ::mkdir(d.File("p").c_str(), 0700);
             ::chmod(d.File("p").c_str(), 0777);
         },
         false},
        {"a link in place of the folder", "s/bridge",
         [](const TempDir& d) {
             ::mkdir(d.File("real").c_str(), 0700);
             ::symlink(d.File("real").c_str(), d.File("s").c_str());
         },
         false},
        {"a file in place of the folder", "s/bridge", [](const TempDir& d) { WriteBytes(d.File("s"), "x"); }, false},
        {"a file in place of the socket", "s/bridge",
         [](const TempDir& d) {
             ::mkdir(d.File("s").c_str(), 0700);
             // A regular file at the socket path is refused rather than removed or replaced.
             WriteBytes(d.File("s/bridge"), "keep me");
         },
         false},
        {"a socket left by a run that died", "s/bridge",
         [](const TempDir& d) {
             ::mkdir(d.File("s").c_str(), 0700);
             // A socket nobody listens at may be replaced, unlike one that is still served.
             MakeStaleSocket(d.File("s/bridge"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder per case keeps one case's setup out of the next.
        TempDir dir;
        c.setUp(dir);
        const std::string path = dir.File(c.socket);
        TChromeBrowser provider;
        QString why;
        EXPECT_EQ(provider.Listen(QString::fromStdString(path), why), c.listens) << why.toStdString();
        if (!c.listens) {
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
        EXPECT_EQ(ModeOf(path) & 077, 0u);
        // Masking with 07777 includes the setuid, setgid and sticky bits, so the folder must be
        // exactly 0700; in the 0755 case this proves Listen tightened it.
        EXPECT_EQ(ModeOf(std::filesystem::path(path).parent_path().string()) & 07777, 0700u);
        FakeExtension extension(QString::fromStdString(path));
        EXPECT_TRUE(extension.Connected());
        // The extension connects synchronously, but the provider only counts it once its own event
        // loop has accepted the connection.
        EXPECT_TRUE(PumpUntil([&] { return provider.ConnectionCount() == 1; }));
    }
}

// A socket in use by a live listener is refused, unlike the stale one that the Listen cases
// accept.
TEST(ChromeWire, ListenRefusesASocketAnotherProgramListensAt) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.File("bridge"));
    TChromeBrowser first, second;
    QString why;
    ASSERT_TRUE(first.Listen(path, why)) << why.toStdString();
    EXPECT_FALSE(second.Listen(path, why));
    EXPECT_TRUE(why.contains("another program")) << why.toStdString();
    // The first one still takes connections.
    FakeExtension extension(path);
    // The refused attempt neither removed nor replaced the first provider's socket.
    EXPECT_TRUE(PumpUntil([&] { return first.ConnectionCount() == 1; }));
    EXPECT_EQ(second.ConnectionCount(), 0);
}

TEST(ChromeWire, TheDefaultSocketIsInTheProgramsRuntimeFolder) {
    // The default path is the file "bridge" in the folder that BridgeSocketFolder returns.
    EXPECT_EQ(TChromeBrowser::DefaultSocketPath().toStdString(), bridge::BridgeSocketFolder() + "/bridge");
}

} // namespace
