// The browser session with scripts playing the browser: its folder and manifest, what the browser is
// given, how its end is told, and that Stop() leaves no process and no file behind.
#include "ProcessList.h"
#include "SessionFixture.h"
#include "uBridgeWire.h"
#include "uCliSystemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <csignal>
#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using proclist::GroupMembers;
using proclist::ProcessesNaming;
using proclist::WaitUntil;

// Records what it was given in $TMPDIR/report (written whole, then renamed), then waits to be ended.
constexpr const char* RecordingBrowser = R"(
{
  printf 'socket=%s\n' "$VORKEY_BRIDGE_SOCKET"
  printf 'tmpdir=%s\n' "$TMPDIR"
  printf 'config=%s\n' "$CHROME_CONFIG_HOME"
  printf 'cache=%s\n' "$XDG_CACHE_HOME"
  for a in "$@"; do printf 'arg=%s\n' "$a"; done
} > "$TMPDIR/report.tmp" && mv "$TMPDIR/report.tmp" "$TMPDIR/report"
exec sleep 600
)";

// Shrugs off SIGTERM (its children inherit that), keeps a child in its group, and starts one process
// that leaves the group and names the folder, as the browser's crash handler does.
constexpr const char* StubbornBrowser = R"(
trap '' TERM
sleep 600 &
mkfifo "$TMPDIR/fifo"
setsid sh -c 'exec 3<>"$0"; read x <&3' "$TMPDIR/fifo" &
: > "$TMPDIR/ready"
wait
)";

// Converts a path to the byte encoding Qt uses for file names, so it compares byte for byte with
// what the scripts print and what C calls like stat() take.
std::string Path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// access(F_OK) answers for a file or a folder alike; it is false once the entry, or any folder
// above it, is gone.
bool Exists(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), F_OK) == 0;
}

// Parses "key=value" lines into a multimap, so repeated keys such as every "arg" keep the order
// they were written in.
std::multimap<std::string, std::string> ReadReport(const QString& path) {
    std::multimap<std::string, std::string> report;
    std::string text = ReadBytes(Path(path));
    std::size_t start = 0;
    // Only lines ended by '\n' are read: for "a=1\nb=2" the loop yields "a=1" and drops the
    // unterminated "b=2", which the script's printf never produces.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        // Splits at the first '=', so "arg=--lang=ko" gives the key "arg" and the value
        // "--lang=ko"; lines without '=' are skipped.
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            report.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return report;
}

using BrowserSession = SessionFixture;

TEST_F(BrowserSession, PrepareMakesAPrivateFolderWithTheHostManifest) {
    TBrowserOptions options = Options("/bin/false");
    // A relative bridge path is named absolutely in the manifest.
    options.bridgePath = QDir::current().relativeFilePath(QString::fromStdString(bridge_));
    TBrowserSession session(options);
    ASSERT_TRUE(session.Prepare()) << session.ErrorText().toStdString();

    const QString folder = session.Folder();
    // The session folder must sit directly inside the fixture's temporary folder.
    EXPECT_EQ(QFileInfo(folder).absolutePath().toStdString(), tmp_.Path().string());
    struct stat info {};
    ASSERT_EQ(::stat(Path(folder).c_str(), &info), 0);
    // Only the permission bits are compared: the owner gets everything, the group and others
    // nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(session.SocketPath(), folder + "/bridge");
    // A Unix socket address holds its path in a fixed-size field, so the encoded path must fit the
    // session's limit.
    EXPECT_LE(QFile::encodeName(session.SocketPath()).size(), TBrowserSession::MaxSocketPathBytes);
    EXPECT_EQ(session.ManifestPath(), session.ProfileFolder() + "/NativeMessagingHosts/com.brenmar.vorkey.json");
    EXPECT_TRUE(session.ProfileFolder().startsWith(folder + "/"));

    QFile file(session.ManifestPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(manifest["name"].toString().toStdString(), bridge::HostName);
    // canonical() resolves the relative path and any symlinks, so the manifest must name the real
    // file.
    EXPECT_EQ(manifest["path"].toString().toStdString(), std::filesystem::canonical(bridge_).string());
    EXPECT_EQ(manifest["type"].toString(), "stdio");
    const QJsonArray origins = manifest["allowed_origins"].toArray();
    // The sizes are checked first so the indexed loop cannot read past either list; the origins
    // must match in order.
    ASSERT_EQ(origins.size(), static_cast<qsizetype>(bridge::ExtensionOrigins.size()));
    for (qsizetype i = 0; i < origins.size(); ++i)
        EXPECT_EQ(origins[i].toString().toStdString(), bridge::ExtensionOrigins[i]);

    // Stop alone must remove the folder, clear Folder() and leave the temporary folder empty.
    session.Stop();
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(session.Folder().isEmpty());
    EXPECT_TRUE(FileNames(tmp_.Path()).empty());
}

// Each case breaks one input. Prepare must fail and name the faulty piece, Start must refuse as
// well, no process may exist, and no file may be left.
TEST_F(BrowserSession, PrepareRefusesMissingPiecesAndLeavesNothing) {
    const std::string notExecutable = files_.File("plain");
    WriteBytes(notExecutable, "#!/bin/sh\n");
    const std::string emptyFolder = files_.File("empty");
    std::filesystem::create_directory(emptyFolder);

    struct Case {
        // named is the text the error must contain: the file's name, or a generic word when the
        // path is empty.
        std::string bridge, extension, named;
    } cases[] = {
        {files_.File("missing-bridge"), extension_.Path().string(), "missing-bridge"},
        {notExecutable, extension_.Path().string(), "plain"},
        {files_.Path().string(), extension_.Path().string(), files_.Path().string()},
        {"", extension_.Path().string(), "bridge program"},
        {bridge_, emptyFolder, "empty"},
        {bridge_, "", "extension folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bridge + " / " + c.extension);
        TBrowserOptions options = Options("/bin/false");
        options.bridgePath = QString::fromStdString(c.bridge);
        options.extensionFolder = QString::fromStdString(c.extension);
        TBrowserSession session(options);
        EXPECT_FALSE(session.Prepare());
        EXPECT_TRUE(session.ErrorText().contains(QString::fromStdString(c.named))) << session.ErrorText().toStdString();
        EXPECT_FALSE(session.Start());
        // A process id of 0 shows that Start launched nothing after the failed Prepare.
        EXPECT_EQ(session.ProcessId(), 0);
        EXPECT_TRUE(FileNames(tmp_.Path()).empty());
    }
}

TEST_F(BrowserSession, AFolderTooDeepForASocketMovesToTmp) {
    // Two 60-character segments make the folder path at least 122 bytes longer, so a socket under
    // it would exceed MaxSocketPathBytes.
    const std::filesystem::path deep = tmp_.Path() / std::string(60, 'd') / std::string(60, 'e');
    std::filesystem::create_directories(deep);
    ::setenv("TMPDIR", deep.c_str(), 1);

    TBrowserSession session(Options("/bin/false"));
    ASSERT_TRUE(session.Prepare()) << session.ErrorText().toStdString();
    // The test requires the session to fall back to /tmp with its own prefix, and to make nothing
    // under the deep TMPDIR.
    EXPECT_TRUE(session.Folder().startsWith("/tmp/vorkey-browser-")) << session.Folder().toStdString();
    EXPECT_LE(QFile::encodeName(session.SocketPath()).size(), TBrowserSession::MaxSocketPathBytes);
    EXPECT_TRUE(FileNames(deep).empty());
    const QString folder = session.Folder();
    session.Stop();
    EXPECT_FALSE(Exists(folder));
}

// BrowserArguments is static, so it is checked without a session. The expected order is the fixed
// switches, then headless, then --no-sandbox when running as root, then the caller's arguments,
// then the address.
TEST(BrowserSessionArguments, SessionSwitchesThenCallersThenTheAddress) {
    TBrowserOptions options;
    options.extensionFolder = "/opt/ext";
    options.browserArgs = {"--host-resolver-rules=MAP *.test 127.0.0.1", "--lang=ko"};
    options.url = "http://a.test/login";
    const QStringList common{"--user-data-dir=/p",
                             "--load-extension=/opt/ext",
                             "--no-first-run",
                             "--no-default-browser-check",
                             "--disable-background-networking",
                             "--disable-component-update",
                             "--disable-sync",
                             "--disable-gpu"};
    const QStringList tail{"--host-resolver-rules=MAP *.test 127.0.0.1", "--lang=ko", "http://a.test/login"};

    struct Case {
        bool headless, root;
        QStringList middle;
    } cases[] = {
        {false, false, {}},
        {true, false, {"--headless=new"}},
        {false, true, {"--no-sandbox"}},
        {true, true, {"--headless=new", "--no-sandbox"}},
    };
    // options is shared and only headless changes per case; root is passed directly as an
    // argument.
    for (const Case& c : cases) {
        options.headless = c.headless;
        EXPECT_EQ(TBrowserSession::BrowserArguments(options, "/p", c.root), common + c.middle + tail)
            << c.headless << c.root;
    }
    options.url.clear();
    // With no url nothing is appended, so the caller's last argument ends the list.
    EXPECT_EQ(TBrowserSession::BrowserArguments(options, "/p", false).last(), "--lang=ko");
}

TEST_F(BrowserSession, TheBrowserGetsTheSocketItsFoldersAndAGroupOfItsOwn) {
    TBrowserOptions options = Options(Script("browser", RecordingBrowser));
    options.browserArgs = {"--lang=ko"};
    options.url = "http://a.test/";
    TBrowserSession session(options);
    ASSERT_TRUE(session.Start()) << session.ErrorText().toStdString();
    const QString folder = session.Folder();
    // The script renames its report only after writing all of it, so once the file exists it is
    // complete.
    ASSERT_TRUE(WaitUntil(10000, [&] { return Exists(folder + "/report"); }));

    const auto report = ReadReport(folder + "/report");
    // A missing key reads as "(none)", so an unset variable fails as a readable mismatch instead
    // of dereferencing end().
    const auto value = [&report](const std::string& key) {
        const auto it = report.find(key);
        return it == report.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(value("socket"), Path(session.SocketPath()));
    EXPECT_EQ(value("tmpdir"), Path(folder));
    EXPECT_EQ(value("config"), Path(folder) + "/config");
    EXPECT_EQ(value("cache"), Path(folder) + "/cache");
    QStringList args;
    for (auto [it, end] = report.equal_range("arg"); it != end; ++it)
        args << QString::fromStdString(it->second);
    // The expected list is built by the same function, with root taken from the real effective
    // user id, as the session would see it.
    EXPECT_EQ(args, TBrowserSession::BrowserArguments(options, session.ProfileFolder(), ::geteuid() == 0));

    const pid_t pid = session.ProcessId();
    char state = 0;
    long group = 0;
    ASSERT_TRUE(proclist::StateAndGroup(pid, state, group));
    // A process group id equal to the pid means the browser leads a group of its own, which Stop
    // can signal as a whole.
    EXPECT_EQ(group, pid);
    EXPECT_TRUE(session.IsRunning());

    session.Stop();
    EXPECT_TRUE(GroupMembers(pid).empty());
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(session.IsRunning());
    // The script exec's sleep, so the recorded signal is the first one Stop sends: SIGTERM was
    // enough here.
    EXPECT_EQ(session.ExitSignal(), SIGTERM);
}

TEST_F(BrowserSession, StopKillsWhatShrugsOffSigtermAndWhatLeftTheGroup) {
    TBrowserOptions options = Options(Script("browser", StubbornBrowser));
    // A short grace keeps the test quick before the session escalates to SIGKILL.
    options.stopGraceMs = 200;
    TBrowserSession session(options);
    ASSERT_TRUE(session.Start()) << session.ErrorText().toStdString();
    const QString folder = session.Folder();
    const pid_t pid = session.ProcessId();
    // The script writes "ready" only after starting both children.
    ASSERT_TRUE(WaitUntil(10000, [&] { return Exists(folder + "/ready"); }));
    const std::string inFolder = Path(folder) + "/";
    // The setsid child has left the group, but its arguments name the fifo inside the folder; that
    // is how ProcessesNaming finds it.
    ASSERT_TRUE(WaitUntil(10000, [&] { return !ProcessesNaming(inFolder).empty(); }));
    // At least the script and its sleep share the group.
    EXPECT_GE(GroupMembers(pid).size(), 2u);

    session.Stop();
    EXPECT_TRUE(GroupMembers(pid).empty());
    EXPECT_TRUE(ProcessesNaming(inFolder).empty());
    EXPECT_FALSE(Exists(folder));
    // The script ignores TERM, so the process ended only by the kill that follows the grace.
    EXPECT_EQ(session.ExitSignal(), SIGKILL);
    EXPECT_TRUE(FileNames(tmp_.Path()).empty());
}

// Stop() reads the /proc files of every process while the browser's processes end. A file that opens
// and then fails to read (a process that ended in between; a directory fails the same way) answers
// nothing, as a process already gone does, instead of throwing out of Stop().
TEST(SystemFile, AFileThatOpensButFailsToReadAnswersNothing) {
    // A directory opens but fails to read; it must answer "" rather than throw.
    EXPECT_EQ(ReadSystemFile("/proc"), "");
    EXPECT_EQ(ReadSystemFile("/proc/self/no-such-file"), "");
    const std::string stat = ReadSystemFile("/proc/self/stat");
    EXPECT_EQ(stat.substr(0, stat.find(' ')), std::to_string(::getpid()));
    // The second argument caps how many bytes are read: here the first 3 bytes of the same file.
    EXPECT_EQ(ReadSystemFile("/proc/self/stat", 3), stat.substr(0, 3));
}

// The cases cover an outside kill, a non-zero exit and a clean exit; the code is -1 when a signal
// ended the process.
TEST_F(BrowserSession, TellsHowTheBrowserEnded) {
    struct Case {
        const char* script;
        bool kill;
        int code, signal;
        const char* text;
    } cases[] = {
        {"exec sleep 600\n", true, -1, SIGKILL, "killed by signal 9"},
        {"exit 3\n", false, 3, 0, "exited with code 3"},
        {"exit 0\n", false, 0, 0, "exited with code 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TBrowserSession session(Options(Script("browser", c.script)));
        // Before Start, ExitText carries its own fixed text rather than an empty one.
        EXPECT_EQ(session.ExitText(), "the browser was not started");
        ASSERT_TRUE(session.Start()) << session.ErrorText().toStdString();
        if (c.kill) {
            EXPECT_TRUE(session.IsRunning());
            // A timeout of 0 only polls, so it is false while the script sleeps.
            EXPECT_FALSE(session.WaitForExit(0));
            ::kill(session.ProcessId(), SIGKILL);
        }
        ASSERT_TRUE(session.WaitForExit(10000));
        EXPECT_FALSE(session.IsRunning());
        EXPECT_EQ(session.ExitCode(), c.code);
        EXPECT_EQ(session.ExitSignal(), c.signal);
        EXPECT_TRUE(session.ExitText().contains(c.text)) << session.ExitText().toStdString();
        // What ended on its own is still cleaned up after.
        const QString folder = session.Folder();
        // A browser that ended by itself still leaves its folder; only Stop removes it.
        EXPECT_TRUE(Exists(folder));
        session.Stop();
        EXPECT_FALSE(Exists(folder));
        // Stop keeps the recorded signal instead of replacing it, since the process had already
        // ended.
        EXPECT_EQ(session.ExitSignal(), c.signal);
    }
}

// A failed Start must clean up its folder, and the same session must refuse both later calls
// without making new files.
TEST_F(BrowserSession, ABrowserThatCannotStartLeavesNothing) {
    TBrowserSession session(Options(files_.File("no-such-browser")));
    EXPECT_FALSE(session.Start());
    EXPECT_TRUE(session.ErrorText().contains("no-such-browser")) << session.ErrorText().toStdString();
    EXPECT_EQ(session.ExitText(), "the browser was not started");
    EXPECT_TRUE(FileNames(tmp_.Path()).empty());
    EXPECT_FALSE(session.Start());
    EXPECT_FALSE(session.Prepare());
    EXPECT_TRUE(FileNames(tmp_.Path()).empty());
}

TEST_F(BrowserSession, ASecondStartIsRefusedAndTheFirstBrowserKeepsRunning) {
    TBrowserSession session(Options(Script("browser", "exec sleep 600\n")));
    ASSERT_TRUE(session.Start());
    // The refused second Start must not disturb the running browser or clear its folder.
    EXPECT_FALSE(session.Start());
    EXPECT_TRUE(session.IsRunning());
    EXPECT_FALSE(session.Folder().isEmpty());
}

// The forked owner starts a browser, saves its pid, then kills itself with SIGKILL, so neither
// Stop nor a destructor runs. The browser's group must still empty on its own.
TEST_F(BrowserSession, TheBrowserDiesWithAnOwnerThatIsKilled) {
    const std::string pidFile = files_.File("browser-pid");
    const TBrowserOptions options = Options(Script("browser", "exec sleep 600\n"));
    // The owner is a child process here, killed with the browser running: nothing of it can clean up.
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        TBrowserSession session(options);
        if (session.Start())
            WriteBytes(pidFile, std::to_string(session.ProcessId()));
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // atol gives 0 for a missing or empty file, which the next assertion catches.
    const pid_t pid = static_cast<pid_t>(std::atol(ReadBytes(pidFile).c_str()));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitUntil(10000, [pid] { return GroupMembers(pid).empty(); }));
    // If the group outlived its owner, it is killed here so its sleep does not outlast the test.
    if (!GroupMembers(pid).empty())
        ::kill(-pid, SIGKILL);
}

// ---- SIGTERM held back while a session runs ----

std::atomic<int> termsDelivered{0};
// -1 means no delivery yet; 1 means the folder was already gone when SIGTERM arrived, 0 that it
// still existed.
std::atomic<int> folderGoneAtDelivery{-1};
// A fixed array filled before raise(), so the handler reads it without allocating.
char watchedFolder[4096];

// Uses only atomics and access(), both fit for a signal handler.
void CountTerm(int) {
    ++termsDelivered;
    folderGoneAtDelivery = ::access(watchedFolder, F_OK) != 0 ? 1 : 0;
}

// Installs CountTerm as the SIGTERM handler for each test and puts the previous handler back
// afterwards, so a held signal shows up as a count.
class HeldSignals : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        termsDelivered = 0;
        folderGoneAtDelivery = -1;
        struct sigaction action {};
        action.sa_handler = CountTerm;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &previous_);
    }
    void TearDown() override {
        ::sigaction(SIGTERM, &previous_, nullptr);
        SessionFixture::TearDown();
    }
    static bool OurHandlerIsBack() {
        struct sigaction now {};
        ::sigaction(SIGTERM, nullptr, &now);
        // True only while CountTerm is installed, so a false value shows that the session has
        // replaced it.
        return now.sa_handler == CountTerm;
    }

    struct sigaction previous_ {};
};

// While a session runs, SIGTERM must not reach our handler. It must kill the browser at once, and
// it must arrive only after Stop has removed the folder and restored our handler.
TEST_F(HeldSignals, SigtermKillsTheBrowserAtOnceAndArrivesAfterTheCleanUp) {
    TBrowserSession session(Options(Script("browser", "exec sleep 600\n")));
    ASSERT_TRUE(session.Start());
    const QString folder = session.Folder();
    std::snprintf(watchedFolder, sizeof watchedFolder, "%s", Path(folder).c_str());
    // Right after Start, the session's own handler is in place.
    EXPECT_FALSE(OurHandlerIsBack());

    ::raise(SIGTERM);
    EXPECT_EQ(termsDelivered, 0);
    ASSERT_TRUE(session.WaitForExit(10000));
    EXPECT_EQ(session.ExitSignal(), SIGKILL);
    // The folder survives until Stop, even though the browser is already dead.
    EXPECT_TRUE(Exists(folder));

    session.Stop();
    EXPECT_EQ(termsDelivered, 1);
    EXPECT_EQ(folderGoneAtDelivery, 1);
    EXPECT_TRUE(OurHandlerIsBack());
}

// The second SIGTERM must reach CountTerm at once, while the folder still exists, and Stop must
// not deliver the held one again.
TEST_F(HeldSignals, ASecondSigtermArrivesAtOnceAndOnlyOnce) {
    TBrowserSession session(Options(Script("browser", "exec sleep 600\n")));
    ASSERT_TRUE(session.Start());
    std::snprintf(watchedFolder, sizeof watchedFolder, "%s", Path(session.Folder()).c_str());
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    EXPECT_EQ(termsDelivered, 1);
    EXPECT_EQ(folderGoneAtDelivery, 0);
    session.Stop();
    EXPECT_EQ(termsDelivered, 1);
}

// With two sessions running, the held SIGTERM waits until the last one stops. The watched folder
// is the second session's, so the flag shows its cleanup came first.
TEST_F(HeldSignals, TwoSessionsDeliverOnlyWhenTheLastHasStopped) {
    TBrowserSession first(Options(Script("first", "exec sleep 600\n")));
    TBrowserSession second(Options(Script("second", "exec sleep 600\n")));
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    std::snprintf(watchedFolder, sizeof watchedFolder, "%s", Path(second.Folder()).c_str());
    ::raise(SIGTERM);
    EXPECT_TRUE(first.WaitForExit(10000));
    EXPECT_TRUE(second.WaitForExit(10000));
    first.Stop();
    EXPECT_EQ(termsDelivered, 0);
    second.Stop();
    EXPECT_EQ(termsDelivered, 1);
    EXPECT_EQ(folderGoneAtDelivery, 1);
}

} // namespace
