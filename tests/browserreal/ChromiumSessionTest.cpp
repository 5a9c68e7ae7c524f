// The browser session and the page server with real headless Chromium: the page is fetched, a killed
// browser is noticed, and Stop() leaves no process, no profile and nothing in the home or temporary
// folders.
#include "PageServer.h"
#include "ProcessList.h"
#include "SessionFixture.h"
#include "uBridgeWire.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace {

using proclist::GroupMembers;
using proclist::ProcessesNaming;
using proclist::WaitUntil;

// Chromium's start takes about a second on an idle machine; a loaded test machine gets more room.
constexpr int PageWaitMs = 60000;

class ChromiumSession : public SessionFixture {
protected:
    void SetUp() override {
        if (::access(VORKEY_CHROMIUM, X_OK) != 0)
            GTEST_SKIP() << VORKEY_CHROMIUM " is not installed (scripts/install-deps installs Chromium)";
        SessionFixture::SetUp();
        server_.AddPage("/start", "<!DOCTYPE html><title>Start</title><p>start</p>");
    }

    TBrowserOptions ChromiumOptions() const {
        TBrowserOptions options = Options(VORKEY_CHROMIUM);
        options.url = server_.Url("/start");
        return options;
    }

    // Everything of the session is gone: its group, any process naming its folder, the folder, and
    // whatever the browser might have left in the temporary-files and home folders.
    void ExpectNothingLeft(pid_t group, const QString& folder) {
        EXPECT_TRUE(GroupMembers(group).empty());
        EXPECT_TRUE(ProcessesNaming(QFile::encodeName(folder).toStdString() + "/").empty());
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(FileNames(tmp_.Path()).empty());
        EXPECT_TRUE(FileNames(home_.Path()).empty());
    }

    PageServer server_;
};

TEST_F(ChromiumSession, OpensThePageAndStopLeavesNothing) {
    ASSERT_TRUE(server_.IsListening());
    TBrowserSession session(ChromiumOptions());
    ASSERT_TRUE(session.Start()) << session.ErrorText().toStdString();
    const QString folder = session.Folder();
    const pid_t group = session.ProcessId();

    const std::optional<PageRequest> get = server_.WaitForRequest("GET", "/start", PageWaitMs);
    ASSERT_TRUE(get) << session.BrowserOutput().toStdString();
    EXPECT_EQ(get->host, "127.0.0.1");
    EXPECT_TRUE(session.IsRunning());
    // Chromium runs as several processes, all in the session's group.
    EXPECT_GE(GroupMembers(group).size(), 2u);

    session.Stop();
    ExpectNothingLeft(group, folder);
    EXPECT_FALSE(session.IsRunning());
}

TEST_F(ChromiumSession, AKilledBrowserIsNoticedAndCleanedUpAfter) {
    TBrowserSession session(ChromiumOptions());
    ASSERT_TRUE(session.Start()) << session.ErrorText().toStdString();
    const QString folder = session.Folder();
    const pid_t group = session.ProcessId();
    ASSERT_TRUE(server_.WaitForRequest("GET", "/start", PageWaitMs)) << session.BrowserOutput().toStdString();

    ::kill(group, SIGKILL);
    ASSERT_TRUE(session.WaitForExit(10000));
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(session.ExitSignal(), SIGKILL);
    EXPECT_TRUE(session.ExitText().contains("killed by signal 9")) << session.ExitText().toStdString();

    session.Stop();
    ExpectNothingLeft(group, folder);
}

TEST_F(ChromiumSession, CrossSiteNamesReachTheServerThroughTheResolverRules) {
    server_.AddPage("/frame", "<!DOCTYPE html><title>Frame</title>", "text/html", "b.test");
    const QString port = QString::number(server_.Port());
    server_.AddPage("/top",
                    QStringLiteral("<!DOCTYPE html><iframe src='http://b.test:%1/frame'></iframe>").arg(port).toUtf8(),
                    "text/html", "a.test");
    TBrowserOptions options = ChromiumOptions();
    options.browserArgs = {"--host-resolver-rules=MAP *.test 127.0.0.1"};
    options.url = server_.Url("/top", "a.test");
    TBrowserSession session(options);
    ASSERT_TRUE(session.Start()) << session.ErrorText().toStdString();

    EXPECT_TRUE(server_.WaitForRequest("GET", "/top", PageWaitMs, "a.test")) << session.BrowserOutput().toStdString();
    EXPECT_TRUE(server_.WaitForRequest("GET", "/frame", PageWaitMs, "b.test"));
    EXPECT_FALSE(server_.WaitForRequest("GET", "/frame", 0, "a.test"));
}

// Needs the extension of this tree: when it runs, its service worker opens its native port at once, so
// the browser starts the bridge named in the session's manifest. A stand-in bridge reports what it got.
TEST_F(ChromiumSession, TheExtensionStartsTheBridgeWithTheSessionsSocket) {
    if (!QFileInfo::exists(VORKEY_EXTENSION_DIR "/manifest.json"))
        GTEST_SKIP() << "no extension at " VORKEY_EXTENSION_DIR;
    const std::string report = files_.File("bridge-report");
    TBrowserOptions options = ChromiumOptions();
    options.extensionFolder = VORKEY_EXTENSION_DIR;
    options.bridgePath = QString::fromStdString(
        Script("reporting-bridge", "printf '%s\\n%s\\n' \"$1\" \"$VORKEY_BRIDGE_SOCKET\" > '" + report +
                                       ".tmp' && mv '" + report + ".tmp' '" + report + "'\nexec cat >/dev/null\n"));
    TBrowserSession session(options);
    ASSERT_TRUE(session.Start()) << session.ErrorText().toStdString();

    ASSERT_TRUE(WaitUntil(PageWaitMs, [&] { return QFileInfo::exists(QString::fromStdString(report)); }))
        << session.BrowserOutput().toStdString();
    const std::string lines = ReadBytes(report);
    const std::string origin = lines.substr(0, lines.find('\n'));
    EXPECT_NE(std::find(bridge::ExtensionOrigins.begin(), bridge::ExtensionOrigins.end(), origin),
              bridge::ExtensionOrigins.end())
        << origin;
    EXPECT_EQ(lines.substr(lines.find('\n') + 1), QFile::encodeName(session.SocketPath()).toStdString() + "\n");

    const QString folder = session.Folder();
    const pid_t group = session.ProcessId();
    session.Stop();
    ExpectNothingLeft(group, folder);
}

} // namespace
