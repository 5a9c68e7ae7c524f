// The browser as a whole under the tracker, in headless Chromium through Vorkey's extension and
// vorkey-bridge: tabs and which one is current, a tab closed, the browser killed in the middle of a
// scan, Vorkey started after the browser; and `vorkey-cli browser` run as a program.
#include "LiveFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

#include <sys/syscall.h>

namespace {

QByteArray PageOf(const QByteArray& title, const QByteArray& body) {
    return "<!DOCTYPE html><html><head><meta charset=utf-8><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

const QByteArray LoginForm = "<form><input name=userid><input type=password name=passwd></form>";

// ---- Tabs ----

class LiveTabs : public LiveInEach {};

// Two tabs of one window: the one opened last gets the focus and becomes current; when it closes, the
// other one is front and current again, and the closed tab's browser still answers its window.
TEST_P(LiveTabs, TheFrontTabIsCurrentAndAClosedTabHandsOverToTheNext) {
    StoreSite(Url("/", "www.tabs.test"), "alice", "pw-1");
    server_.AddPage("/a", PageOf("Stored", LoginForm));
    server_.AddPage("/b", PageOf("Other", "<p>another site</p><input name=cue><script>"
                                          "document.querySelector('input[name=cue]').addEventListener('input', e => {"
                                          "  if (e.target.value === 'close') setTimeout(() => window.close());"
                                          "});</script>"));
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    const QString urlA = Url("/a", "www.tabs.test");
    const QString urlB = Url("/b", "www.other.test");

    const WindowHandle a = Open(urlA);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(CurrentWindow(), a);
    EXPECT_EQ(host_.currentUrl, urlA.toStdString());
    EXPECT_TRUE(host_.fillEnabled);
    EXPECT_TRUE(PumpUntil([&] { return chrome_.FindWindow(BrowserFrameClass) == a; }));
    EXPECT_GE(events_[a].commandStateChanges, 1);

    const WindowHandle b = Open(urlB);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(CurrentWindow(), b);
    EXPECT_EQ(host_.currentUrl, urlB.toStdString());
    EXPECT_FALSE(host_.fillEnabled);
    // A new tab goes behind the others until the browser says it has the focus.
    EXPECT_TRUE(PumpUntil([&] { return chrome_.FindWindow(BrowserFrameClass) == b; }));
    EXPECT_EQ(chrome_.GetNextWindow(b), a);
    EXPECT_GE(events_[b].commandStateChanges, 1);

    const int focusOfA = events_[a].commandStateChanges;
    const int sinks = static_cast<int>(tracker_->SinkList->size());
    ASSERT_TRUE(Cue(b, "close")) << chrome_.LastFailure().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !TabOpen(b) && CurrentWindow() == a; }));
    EXPECT_EQ(host_.currentUrl, urlA.toStdString());
    // The closed tab's revoke ran a detect scan of the tab now in front.
    EXPECT_TRUE(host_.fillEnabled);
    EXPECT_TRUE(tracker_->IdFound && tracker_->PwdFound);
    EXPECT_EQ(static_cast<int>(tracker_->SinkList->size()), sinks - 1);
    EXPECT_EQ(chrome_.FindWindow(BrowserFrameClass), a);
    EXPECT_TRUE(PumpUntil([&] { return events_[a].commandStateChanges > focusOfA; }));

    const BrowserPtr closed = chrome_.BrowserOf(b);
    ASSERT_TRUE(closed);
    WindowHandle handle = 0;
    EXPECT_TRUE(closed->get_HWND(handle));
    EXPECT_EQ(handle, b);
    UnknownPtr document;
    EXPECT_FALSE(closed->get_Document(document));
    EXPECT_FALSE(tracker_->IsHtmlView(closed));
}
INSTANTIATE_TEST_SUITE_P(Browsers, LiveTabs, testing::Values(BrowserKind::Chromium, BrowserKind::Firefox), BrowserName);

// ---- The browser killed in the middle of a scan ----

// The state letter of one of this process's threads ('S': asleep in a wait), or 0.
char ThreadState(pid_t thread) {
    const std::string stat = proclist::ReadProcFile(::getpid(), ("task/" + std::to_string(thread) + "/stat").c_str());
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

class LiveKill : public LiveBrowser {};

// A scan waits for the browser's answer with a time-out of a minute. The browser's whole process group
// is stopped first, so that the scan's read is sure to be waiting, then killed from another thread
// while the scan waits: the scan ends at once as a failure, and the browser's tabs are revoked.
TEST_F(LiveKill, ABrowserKilledInTheMiddleOfAScanEndsTheScanAsAFailureAtOnce) {
    StoreSite(Url("/", "www.kill.test"), "alice", "pw-1");
    server_.AddPage("/login", PageOf("Login", LoginForm));
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    ASSERT_NE(Open(Url("/login", "www.kill.test")), 0u);
    ASSERT_TRUE(host_.fillEnabled);
    constexpr int CallTimeoutMs = 60000;
    chrome_.SetCallTimeout(CallTimeoutMs);
    const std::uint64_t failedBefore = chrome_.Counters().failedCalls;
    const pid_t group = session_->ProcessId();
    ASSERT_GT(group, 0);
    ASSERT_EQ(::kill(-group, SIGSTOP), 0);

    std::atomic<bool> scanning = false;
    std::atomic<bool> killed = false;
    const auto mainThread = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread killer([&] {
        // The scan has started and its thread sleeps: it waits for the read's reply.
        proclist::WaitUntil(LiveWaitMs, [&] { return scanning && ThreadState(mainThread) == 'S'; });
        killed = true;
        ::kill(-group, SIGKILL);
    });
    QElapsedTimer clock;
    clock.start();
    scanning = true;
    tracker_->ScanBrowser(tracker_->CurrentBrowser, smDetect);
    const bool killedBeforeTheScanEnded = killed;
    const qint64 scanMs = clock.elapsed();
    killer.join();

    EXPECT_TRUE(killedBeforeTheScanEnded);
    EXPECT_LT(scanMs, CallTimeoutMs / 4) << "the scan waited for its time-out";
    EXPECT_FALSE(tracker_->IdFound);
    EXPECT_FALSE(tracker_->PwdFound);
    EXPECT_FALSE(host_.fillEnabled);
    EXPECT_GT(chrome_.Counters().failedCalls, failedBefore);
    EXPECT_EQ(chrome_.LastFailure(), "the browser went away");

    // The connection's loss revokes its tabs: the tracker is left with no browser and shows the default.
    ASSERT_TRUE(PumpUntil([&] { return chrome_.ConnectionCount() == 0 && chrome_.Tabs().empty(); }));
    EXPECT_TRUE(tracker_->SinkList->empty());
    EXPECT_FALSE(tracker_->CurrentBrowser);
    EXPECT_EQ(host_.currentUrl, host_.state.Config.DefaultUrl);
    EXPECT_TRUE(session_->WaitForExit(LiveWaitMs));
    EXPECT_EQ(session_->ExitSignal(), SIGKILL);
}

// ---- Vorkey started after the browser ----

class LiveLateStart : public LiveInEach {};

// The browser runs with a stored site's page open while nothing listens: the bridge it starts says the
// program is not running and ends, and the extension tries again later. Once the program listens, the
// extension connects by itself within its back-off (at most 5 s between tries), and the tracker follows
// the page that was already open.
TEST_P(LiveLateStart, TheExtensionConnectsByItselfAndTheTrackerFollowsTheOpenPage) {
    StoreSite(Url("/", "www.late.test"), "alice", "pw-1");
    server_.AddPage("/login", PageOf("Login", LoginForm));
    startUrl_ = Url("/login", "www.late.test");
    // A bridge that notes each of its runs as it starts and as it ends.
    const std::string runs = files_.File("bridge-runs");
    bridgePath_ = Script("noting-bridge",
                         "echo start >> '" + runs + "'\n'" VORKEY_BRIDGE_PATH "' \"$@\"\necho end >> '" + runs + "'\n");
    ASSERT_NO_FATAL_FAILURE(StartBrowser(false));
    ASSERT_TRUE(WaitForRequest("GET", "/login", "www.late.test"));
    const auto count = [&](const std::string& word) {
        const std::string lines = ReadBytes(runs);
        std::size_t n = 0;
        for (std::size_t at = lines.find(word); at != std::string::npos; at = lines.find(word, at + 1))
            ++n;
        return n;
    };
    // Tried, told "not running", tried again, told again; no bridge runs now.
    ASSERT_TRUE(PumpUntil([&] { return count("end") >= 2 && count("start") == count("end"); }))
        << BrowserOutput().toStdString();
    const std::size_t tries = count("start");
    // Loads of the page itself; the browser may fetch other things (its icon) whenever it likes.
    const auto pageLoads = [&] {
        const QList<PageRequest> requests = server_.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const PageRequest& r) { return r.path == "/login"; });
    };
    const auto loadsBefore = pageLoads();

    QElapsedTimer clock;
    clock.start();
    ASSERT_NO_FATAL_FAILURE(Listen());
    ASSERT_TRUE(PumpUntil([&] { return host_.fillEnabled; })) << BrowserOutput().toStdString();
    const qint64 connectMs = clock.elapsed();
    EXPECT_LT(connectMs, 15000) << "longer than the extension's back-off allows, even on a loaded machine";
    EXPECT_EQ(chrome_.ConnectionCount(), 1);
    EXPECT_EQ(host_.currentUrl, startUrl_.toStdString());
    EXPECT_TRUE(tracker_->IdFound && tracker_->PwdFound);
    ASSERT_NE(CurrentWindow(), 0u);
    // The page was followed as it stood, not loaded again.
    EXPECT_EQ(pageLoads(), loadsBefore);
    EXPECT_EQ(count("start"), tries + 1);
    std::cout << "[ connected ] " << connectMs << " ms after listening, after " << tries << " tries\n";
}
INSTANTIATE_TEST_SUITE_P(Browsers, LiveLateStart, testing::Values(BrowserKind::Chromium, BrowserKind::Firefox),
                         BrowserName);

// ---- vorkey-cli browser, run as a program ----

struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs vorkey-cli with the arguments and standard input; it must end within the deadline.
CliRun RunCli(const QStringList& args, const QByteArray& input = {}) {
    QProcess cli;
    cli.start(VORKEY_CLI_PATH, args);
    EXPECT_TRUE(cli.waitForStarted(LiveWaitMs));
    cli.write(input);
    cli.closeWriteChannel();
    const bool ended = cli.waitForFinished(2 * LiveWaitMs);
    EXPECT_TRUE(ended) << "vorkey-cli did not end";
    if (!ended) {
        cli.kill();
        cli.waitForFinished();
    }
    CliRun run;
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = cli.readAllStandardOutput();
    run.err = cli.readAllStandardError();
    return run;
}

// The browser options of every run: headless Chromium with .test names on loopback.
// With --trace, so that a failure shows what the browser did.
QStringList BrowserOptions() {
    return {"--browser", VORKEY_CHROMIUM, "--headless", "--browser-arg=--host-resolver-rules=MAP *.test 127.0.0.1",
            "--trace"};
}

// Nothing of a run is left: no process names the temporary-files folder, where the run's session
// folder was, and that folder and the home folder are empty.
void ExpectNothingLeft(const TempDir& tmp, const TempDir& home) {
    EXPECT_TRUE(proclist::ProcessesNaming(tmp.Path().string() + "/").empty());
    EXPECT_TRUE(FileNames(tmp.Path()).empty());
    EXPECT_TRUE(FileNames(home.Path()).empty());
}

class LiveCli : public LiveBrowser {
protected:
    static QJsonObject Json(const CliRun& run) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        return document.object();
    }
    // A page with a form of three text fields, a login form and a same-site frame with a login form.
    void AddLoginPages() {
        server_.AddPage("/frame",
                        PageOf("Frame", "<form><input name=login_id><input type=password name=pin_no></form>"));
        server_.AddPage("/login", PageOf("CLI login",
                                         "<form><input name=name value=kept><input name=street><input name=city></form>"
                                         "<form method=post action=/welcome><input name=userid>"
                                         "<input type=password name=passwd><input type=submit value=Go></form>"
                                         "<iframe src=/frame></iframe>"));
    }
};

TEST_F(LiveCli, DetectPrintsWhatTheScanFound) {
    AddLoginPages();
    const QString url = Url("/login", "www.cli.test");
    const QString frame = Url("/frame", "www.cli.test");
    const CliRun run = RunCli(QStringList{"browser", "detect", url, "--site", url, "--id", "alice"} + BrowserOptions());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject found = Json(run);
    const std::string trace = run.err.toStdString();
    EXPECT_EQ(found.value("url").toString().toStdString(), url.toStdString());
    EXPECT_EQ(found.value("title").toString().toStdString(), "CLI login");
    EXPECT_TRUE(found.value("idFound").toBool()) << trace;
    EXPECT_TRUE(found.value("pwdFound").toBool()) << trace;
    EXPECT_TRUE(found.value("fillEnabled").toBool()) << trace;
    // The trace follows the page's load to the Fill button.
    const auto at = [&](const std::string& text) { return trace.find(text); };
    EXPECT_NE(at(": page loaded: " + url.toStdString() + "\n"), std::string::npos) << trace;
    EXPECT_NE(at(": frame loaded: " + frame.toStdString() + "\n"), std::string::npos) << trace;
    EXPECT_NE(at(": address " + url.toStdString() + " (the stored site)\n"), std::string::npos) << trace;
    EXPECT_LT(at(": address " + url.toStdString()), at(": Fill on (ID field found, password field found)\n"))
        << trace;
    EXPECT_EQ(found.value("frames").toInt(), 2);
    const QJsonArray expected = {
        QJsonObject{
            {"frame", url}, {"form", 0}, {"login", false}, {"idFields", QJsonArray{}}, {"pwdFields", QJsonArray{}}},
        QJsonObject{{"frame", url},
                    {"form", 1},
                    {"login", true},
                    {"idFields", QJsonArray{"userid"}},
                    {"pwdFields", QJsonArray{"passwd"}}},
        QJsonObject{{"frame", frame},
                    {"form", 0},
                    {"login", true},
                    {"idFields", QJsonArray{"login_id"}},
                    {"pwdFields", QJsonArray{"pin_no"}}},
    };
    EXPECT_EQ(found.value("forms").toArray(), expected);
    ExpectNothingLeft(tmp_, home_);
}

TEST_F(LiveCli, FillWritesTheIdAndThePasswordFromStandardInputAndPrintsTheInputsReadBack) {
    AddLoginPages();
    const QString url = Url("/login", "www.cli.test");
    const QString frame = Url("/frame", "www.cli.test");
    const CliRun run = RunCli(QStringList{"browser", "fill", url, "--site", url, "--id", "alice"} + BrowserOptions(),
                              "pw from stdin\nnot this\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject filled = Json(run);
    EXPECT_TRUE(filled.value("filled").toBool()) << run.err.toStdString();
    std::vector<std::string> rows;
    for (const QJsonValue& input : filled.value("inputs").toArray()) {
        const QJsonObject o = input.toObject();
        rows.push_back(QStringLiteral("%1 %2 %3 %4=%5")
                           .arg(o.value("frame").toString() == frame ? "frame"
                                : o.value("frame").toString() == url ? "top"
                                                                     : "?")
                           .arg(o.value("form").toInt())
                           .arg(o.value("type").toString(), o.value("name").toString(), o.value("value").toString())
                           .toStdString());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"top 0 text name=kept",
                                              "top 0 text street=", "top 0 text city=", "top 1 text userid=alice",
                                              "top 1 password passwd=pw from stdin", "top 1 submit =Go",
                                              "frame 0 text login_id=alice", "frame 0 password pin_no=pw from stdin"}));
    // Filled, never submitted.
    EXPECT_EQ(CountRequests("POST", "/welcome"), 0);
    ExpectNothingLeft(tmp_, home_);
}

// The page's frame navigates as the page loads (as an advertisement's would), and every navigation of
// the tab is a capture: the one printed is the one that the typing and the submission led to.
TEST_F(LiveCli, CapturePrintsTheLoginTypedAndSubmitted) {
    // Only the page's own login form: a frame's login form, walked later, would have the last word.
    server_.AddPage("/ad", PageOf("Advertisement", "<p>buy</p>"));
    server_.AddPage("/sign-in",
                    PageOf("CLI sign-in", "<form method=post action=/welcome><input name=userid>"
                                          "<input type=password name=passwd><input type=submit></form><iframe id=ad>"
                                          "</iframe><script>addEventListener('load', () => {"
                                          "document.getElementById('ad').src = '/ad'; });</script>"));
    const QString url = Url("/sign-in", "www.cli.test");
    const CliRun run =
        RunCli(QStringList{"browser", "capture", url, "--type", "userid=bob", "--type=passwd=pw b", "--submit"} +
               BrowserOptions());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject captured = Json(run);
    EXPECT_EQ(captured, (QJsonObject{{"url", url}, {"title", "CLI sign-in"}, {"id", "bob"}, {"password", "pw b"}}));
    const std::optional<PageRequest> sent = server_.WaitForRequest("POST", "/welcome", 0, "www.cli.test");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, "userid=bob&passwd=pw+b");
    ExpectNothingLeft(tmp_, home_);
}

// A server that takes connections and never answers: its page never loads.
TEST_F(LiveCli, APageThatDoesNotLoadInTimeEndsWithOne) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/never").arg(silent.serverPort());
    QElapsedTimer clock;
    clock.start();
    const CliRun run =
        RunCli(QStringList{"browser", "detect", url, "--site", url, "--timeout", "5"} + BrowserOptions());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("did not load in time")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    ExpectNothingLeft(tmp_, home_);
    std::cout << "[ timed out ] after " << clock.elapsed() << " ms with --timeout 5\n";
}

// Needs no browser: a wrong command line is refused before any is started.
class CliUsage : public SessionFixture {
protected:
    PageServer server_;
};

TEST_F(CliUsage, ABadCommandLineEndsWithTwoAndStartsNoBrowser) {
    const QString url = server_.Url("/login", "www.cli.test");
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{"browser", "look", url}, "unknown browser command"},
        {{"browser", "detect", url}, "--site STORED_URL is missing"},
        {{"browser", "detect", "--site", url}, "the page's URL is missing"},
        {{"browser", "fill", url, "--site", url}, "--id ID is missing"},
        {{"browser", "capture", url, "--submit"}, "capture needs at least one --type"},
        {{"browser", "capture", url, "--type", "userid"}, "--type needs NAME=VALUE"},
        {{"browser", "capture", url, "--site", url, "--type", "a=b"}, "capture takes no --site"},
        {{"browser", "detect", url, "--site", url, "--timeout", "0"}, "--timeout needs a number"},
        {{"browser", "detect", url, "--site", url, "--password", "x"}, "unknown option --password"},
        {{"browser", "detect", url, "--site", url, "--submit"}, "--type and --submit belong to capture"},
    };
    for (const auto& [args, why] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = RunCli(args + BrowserOptions());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(why)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    const CliRun bare = RunCli({"browser"});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.err.contains("say detect, fill or capture")) << bare.err.toStdString();
    EXPECT_TRUE(server_.Requests().isEmpty());
    ExpectNothingLeft(tmp_, home_);
}

} // namespace
