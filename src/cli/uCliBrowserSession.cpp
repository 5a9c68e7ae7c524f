#include "uCliBrowserSession.h"

#include "uBridgeWire.h"
#include "uCliSystemFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room left in the folder's path for the browser's own socket in its temporary-files folder: Chromium
// makes "/org.chromium.Chromium.XXXXXX/SingletonSocket" (46 bytes) there, Chrome and Edge shorter names.
constexpr int BrowserSocketRoom = 48;
// How long Stop() waits for processes that were sent SIGKILL.
constexpr int KillWaitMs = 5000;
// How long Start() waits for the browser's process to run.
constexpr int StartWaitMs = 10000;

// ---- Holding SIGINT and SIGTERM back while sessions run ----
// The handler only reads these and calls kill() and sigaction(), which are safe in a signal handler.

constexpr int MaxHeldGroups = 16;
std::atomic<pid_t> heldGroups[MaxHeldGroups];
std::atomic<int> caughtSignal{0};
// Touched only by the thread that runs the sessions, never by the handler.
int liveSessions = 0;

struct HeldSignal {
    int signal;
    bool held = false;
    struct sigaction previous {};
};
HeldSignal heldSignals[] = {{SIGINT}, {SIGTERM}};

void RestoreSignal(int signal) {
    for (auto& held : heldSignals) {
        if (held.signal == signal && held.held)
            ::sigaction(signal, &held.previous, nullptr);
    }
}

void OnStopSignal(int signal) {
    const int savedErrno = errno;
    if (caughtSignal.exchange(signal) != 0) {
        // Asked twice: deliver it now as it would have been (it arrives when this handler returns), in
        // place of the one held back.
        caughtSignal.store(0);
        RestoreSignal(signal);
        ::raise(signal);
        errno = savedErrno;
        return;
    }
    for (auto& group : heldGroups) {
        const pid_t pid = group.load();
        if (pid > 0)
            ::kill(-pid, SIGKILL);
    }
    errno = savedErrno;
}

void HoldSignals() {
    if (liveSessions++ > 0)
        return;
    for (auto& held : heldSignals) {
        held.held = false;
        if (::sigaction(held.signal, nullptr, &held.previous) != 0 || held.previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        held.held = ::sigaction(held.signal, &action, nullptr) == 0;
    }
}

// After the last session has cleaned up: the signals go back to what they were, and one that arrived
// meanwhile is delivered now.
void ReleaseSignals() {
    if (--liveSessions > 0)
        return;
    for (auto& held : heldSignals) {
        if (held.held)
            ::sigaction(held.signal, &held.previous, nullptr);
        held.held = false;
    }
    if (const int signal = caughtSignal.exchange(0))
        ::raise(signal);
}

void HoldGroup(pid_t pid) {
    for (auto& group : heldGroups) {
        pid_t empty = 0;
        if (group.compare_exchange_strong(empty, pid))
            break;
    }
    // A signal that came while the browser was being started found no group to kill.
    if (caughtSignal.load() != 0)
        ::kill(-pid, SIGKILL);
}

void ReleaseGroup(pid_t pid) {
    for (auto& group : heldGroups) {
        pid_t held = pid;
        group.compare_exchange_strong(held, 0);
    }
}

// ---- Processes, as /proc lists them ----

// The processes of the group that have not ended (zombies are left out: they hold nothing and wait only
// to be collected).
bool GroupHasMembers(pid_t group) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadSystemFile(entry.path() / "stat");
        // "pid (comm) state ppid pgrp ...": the command name may hold anything, so read after its last ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == group &&
            state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

// The processes of this user, other than this one, whose command line names something in the folder.
std::vector<pid_t> ProcessesNaming(const std::string& folder) {
    std::vector<pid_t> found;
    const std::string inside = folder + "/";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        struct stat info {};
        if (pid == ::getpid() || ::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::geteuid())
            continue;
        std::string line = ReadSystemFile(entry.path() / "cmdline");
        for (char& c : line) {
            if (c == '\0')
                c = ' ';
        }
        if (line.find(inside) != std::string::npos || line.find(folder + " ") != std::string::npos)
            found.push_back(pid);
    }
    return found;
}

void Nap() {
    const timespec pause{0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

} // namespace

TBrowserSession::TBrowserSession(TBrowserOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

TBrowserSession::~TBrowserSession() {
    Stop();
}

QString TBrowserSession::ProfileFolder() const {
    return folder_.isEmpty() ? QString() : folder_ + "/profile";
}

QString TBrowserSession::ManifestPath() const {
    return folder_.isEmpty() ? QString()
                             : ProfileFolder() + "/NativeMessagingHosts/" +
                                   QString::fromUtf8(bridge::HostName.data(), bridge::HostName.size()) + ".json";
}

QString TBrowserSession::SocketPath() const {
    return folder_.isEmpty() ? QString() : folder_ + "/bridge";
}

QStringList TBrowserSession::BrowserArguments(const TBrowserOptions& options, const QString& profileFolder,
                                              bool asRoot) {
    QStringList args{
        "--user-data-dir=" + profileFolder,
        "--load-extension=" + QFileInfo(options.extensionFolder).absoluteFilePath(),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-gpu",
    };
    if (options.headless)
        args << "--headless=new";
    // Chromium refuses to run as root inside its sandbox.
    if (asRoot)
        args << "--no-sandbox";
    args << options.browserArgs;
    if (!options.url.isEmpty())
        args << options.url;
    return args;
}

bool TBrowserSession::Fail(const QString& text) {
    Stop();
    error_ = text;
    return false;
}

bool TBrowserSession::Prepare() {
    if (!folder_.isEmpty())
        return true;
    if (started_) {
        error_ = QStringLiteral("a browser session runs only once");
        return false;
    }
    error_.clear();

    const QFileInfo bridgeInfo(options_.bridgePath);
    if (options_.bridgePath.isEmpty() || !bridgeInfo.isFile() || !bridgeInfo.isExecutable())
        return Fail(QStringLiteral("the bridge program \"%1\" is missing or cannot be run").arg(options_.bridgePath));
    if (options_.extensionFolder.isEmpty() || !QFileInfo(options_.extensionFolder + "/manifest.json").isFile())
        return Fail(QStringLiteral("the extension folder \"%1\" holds no manifest.json").arg(options_.extensionFolder));

    // The socket path must fit a Unix socket address, and the browser's own sockets must fit too.
    QString base = QDir::tempPath();
    const auto fits = [](const QString& parent) {
        const qsizetype folderBytes = QFile::encodeName(parent + "/vorkey-browser-XXXXXX").size();
        return folderBytes + BrowserSocketRoom <= MaxSocketPathBytes;
    };
    if (!fits(base))
        base = QStringLiteral("/tmp");
    QByteArray pattern = QFile::encodeName(base + "/vorkey-browser-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        return Fail(QStringLiteral("cannot make a temporary folder in %1: %2").arg(base, qt_error_string(errno)));
    folder_ = QFile::decodeName(pattern);
    ::chmod(pattern.constData(), 0700);

    if (!QDir().mkpath(ProfileFolder() + "/NativeMessagingHosts"))
        return Fail(QStringLiteral("cannot make the browser's profile in %1").arg(folder_));

    QJsonArray origins;
    for (const auto origin : bridge::ExtensionOrigins)
        origins.append(QString::fromUtf8(origin.data(), origin.size()));
    const QJsonObject manifest{
        {"name", QString::fromUtf8(bridge::HostName.data(), bridge::HostName.size())},
        {"description", "Vorkey"},
        {"path", bridgeInfo.absoluteFilePath()},
        {"type", "stdio"},
        {"allowed_origins", origins},
    };
    QSaveFile file(ManifestPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(manifest).toJson()) < 0 || !file.commit())
        return Fail(QStringLiteral("cannot write the host manifest %1: %2").arg(ManifestPath(), file.errorString()));
    return true;
}

bool TBrowserSession::Start() {
    if (started_) {
        error_ = QStringLiteral("a browser session runs only once");
        return false;
    }
    if (!Prepare())
        return false;
    started_ = true;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(bridge::SocketVariable), SocketPath());
    // The browser's files outside its profile go into the folder as well.
    env.insert("TMPDIR", folder_);
    env.insert("CHROME_CONFIG_HOME", folder_ + "/config");
    env.insert("XDG_CACHE_HOME", folder_ + "/cache");

    process_ = new QProcess(this);
    process_->setProcessEnvironment(env);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(folder_ + "/browser.log");
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        exited_ = true;
        // On a crash QProcess reports the signal's number as the code.
        exitCode_ = status == QProcess::NormalExit ? code : -1;
        exitSignal_ = status == QProcess::CrashExit ? code : 0;
        emit BrowserExited();
    });

    HoldSignals();
    holdingSignals_ = true;
    process_->start(options_.browser, BrowserArguments(options_, ProfileFolder(), ::geteuid() == 0));
    if (!process_->waitForStarted(StartWaitMs))
        return Fail(
            QStringLiteral("cannot start the browser \"%1\": %2").arg(options_.browser, process_->errorString()));
    pid_ = static_cast<pid_t>(process_->processId());
    HoldGroup(pid_);
    if (caughtSignal.load() != 0)
        return Fail(QStringLiteral("interrupted"));
    return true;
}

void TBrowserSession::EndProcesses() {
    const auto waitUntil = [this](int msecs, const auto& done) {
        const QDeadlineTimer deadline(msecs);
        while (!done() && !deadline.hasExpired()) {
            // Collects the browser's own process as soon as it ends, else naps.
            if (process_ && process_->state() != QProcess::NotRunning)
                process_->waitForFinished(20);
            else
                Nap();
        }
        return done();
    };

    if (pid_ > 0) {
        const auto groupGone = [this] { return !GroupHasMembers(pid_); };
        if (!groupGone()) {
            ::kill(-pid_, SIGTERM);
            if (!waitUntil(options_.stopGraceMs, groupGone)) {
                ::kill(-pid_, SIGKILL);
                waitUntil(KillWaitMs, groupGone);
            }
        }
        ReleaseGroup(pid_);
    }
    // Collects the browser's own process; kills it once more should anything have kept it alive.
    if (process_ && process_->state() != QProcess::NotRunning && !process_->waitForFinished(0)) {
        process_->kill();
        process_->waitForFinished(KillWaitMs);
    }
    if (!folder_.isEmpty()) {
        const std::string folder = QFile::encodeName(folder_).toStdString();
        const auto straysGone = [&folder] { return ProcessesNaming(folder).empty(); };
        if (!straysGone()) {
            for (const pid_t pid : ProcessesNaming(folder))
                ::kill(pid, SIGKILL);
            waitUntil(KillWaitMs, straysGone);
        }
    }
}

void TBrowserSession::RemoveFolder() {
    if (folder_.isEmpty())
        return;
    const std::filesystem::path folder(QFile::encodeName(folder_).toStdString());
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder, ec);
    folder_.clear();
}

void TBrowserSession::Stop() {
    EndProcesses();
    if (process_) {
        // Its end has been recorded by now; later calls still answer from the recorded values.
        process_->disconnect(this);
        delete process_;
        process_ = nullptr;
    }
    RemoveFolder();
    if (holdingSignals_) {
        holdingSignals_ = false;
        ReleaseSignals();
    }
}

bool TBrowserSession::IsRunning() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return false;
    // Collects an ended process now, even when no event loop runs.
    process_->waitForFinished(0);
    return process_->state() != QProcess::NotRunning;
}

bool TBrowserSession::WaitForExit(int msecs) {
    if (!process_)
        return exited_;
    if (process_->state() != QProcess::NotRunning)
        process_->waitForFinished(msecs);
    return process_->state() == QProcess::NotRunning && exited_;
}

int TBrowserSession::ExitCode() const {
    return exitCode_;
}

int TBrowserSession::ExitSignal() const {
    return exitSignal_;
}

QString TBrowserSession::ExitText() const {
    if (!exited_)
        return pid_ > 0 ? QStringLiteral("the browser has not ended") : QStringLiteral("the browser was not started");
    if (exitSignal_ != 0)
        return QStringLiteral("the browser was killed by signal %1 (%2)")
            .arg(exitSignal_)
            .arg(QString::fromLocal8Bit(::strsignal(exitSignal_)));
    return QStringLiteral("the browser exited with code %1").arg(exitCode_);
}

QByteArray TBrowserSession::BrowserOutput(qint64 maxBytes) const {
    if (folder_.isEmpty())
        return {};
    QFile log(folder_ + "/browser.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    if (log.size() > maxBytes)
        log.seek(log.size() - maxBytes);
    return log.readAll();
}
