/*
 * Runs a headless Firefox for the tests inside a temporary folder and drives it over Marionette.
 * Start writes a quiet profile, then briefly points HOME and XDG_CONFIG_HOME into the folder so
 * the program's own writer puts the host manifest there. It launches Firefox in a new session with
 * an environment confined to the folder, then connects to Marionette, opens a WebDriver session,
 * installs the add-on temporarily and navigates to the page. Command and ReadPacket share the
 * pending_ buffer and the rising nextId_. Every failed step goes through Fail, which keeps the
 * error and calls Stop; Stop, also run by the destructor, kills the browser's whole process group.
 */
#include "FirefoxSession.h"

#include "uBridgeWire.h"
#include "uNativeHosts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <csignal>

#include <unistd.h>

namespace {

// Generous for a loaded machine: a first start of a fresh profile takes some seconds.
constexpr int StartMs = 60000;
// Bounds the connection, each write, and each packet read while waiting for Marionette.
constexpr int CommandMs = 30000;
// Used for each of Stop's two waits for the browser to finish.
constexpr int StopGraceMs = 3000;

// A fresh profile that stays quiet: Marionette on a port of its choosing, every host name on loopback
// (the test pages' sites, under .test), and nothing fetched from the network.
const char* const Preferences = R"(user_pref("marionette.port", 0);
user_pref("network.dns.forceResolve", "127.0.0.1");
user_pref("network.proxy.type", 0);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
)";

} // namespace

// folder_ comes from a template under the system temporary path; Start checks that it was actually
// made.
FirefoxSession::FirefoxSession(QString firefox, QString bridgePath, QString addonPackage, QString url)
    : firefox_(std::move(firefox)), bridgePath_(std::move(bridgePath)), addonPackage_(std::move(addonPackage)),
      url_(std::move(url)), folder_(QDir::tempPath() + "/ff-XXXXXX") {}

FirefoxSession::~FirefoxSession() {
    Stop();
}

// Stop tears down whatever was already started, so each early return leaves no process behind.
bool FirefoxSession::Fail(const QString& why) {
    error_ = why;
    Stop();
    return false;
}

bool FirefoxSession::WritePreferences() {
    if (!QDir().mkpath(folder_.path() + "/profile"))
        return false;
    QFile file(folder_.path() + "/profile/user.js");
    // Firefox reads user.js when it starts; writing nothing counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(Preferences) > 0;
}

bool FirefoxSession::Start() {
    if (!folder_.isValid())
        return Fail(QStringLiteral("cannot make a temporary folder"));
    if (!WritePreferences())
        return Fail(QStringLiteral("cannot write the profile's preferences"));
    if (!QFileInfo(addonPackage_).isFile())
        return Fail("the Firefox add-on package " + addonPackage_ + " is missing (built with the program)");

    // The program's own writer puts Firefox's host manifest into the session's home.
    const QByteArray home = QFile::encodeName(folder_.path() + "/home");
    const QByteArray config = QFile::encodeName(folder_.path() + "/config");
    QDir().mkpath(QString::fromUtf8(home + "/.mozilla"));
    // The saved values are put back right after the call, so only the writer sees the session's
    // home.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    const NativeHostReport hosts = WriteNativeHostManifests(QFile::encodeName(bridgePath_).toStdString());
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    // Exactly one manifest written, with no failures, is the only accepted result.
    if (hosts.written.size() != 1 || !hosts.failures.empty())
        return Fail(QStringLiteral("the host manifest was not written"));

    // The browser gets the socket variable for the bridge, and a home, config, cache and TMPDIR
    // inside the folder. MOZ_HEADLESS and the removed display variables keep it off any screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(bridge::SocketVariable), SocketPath());
    env.insert("HOME", QString::fromUtf8(home));
    env.insert("XDG_CONFIG_HOME", QString::fromUtf8(config));
    env.insert("XDG_CACHE_HOME", folder_.path() + "/cache");
    env.insert("TMPDIR", folder_.path());
    env.insert("MOZ_HEADLESS", "1");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");

    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Standard output and standard error both go to this log, which BrowserOutput reads.
    process_->setStandardOutputFile(folder_.path() + "/browser.log");
    // A group of its own, so that Stop() reaches every process the browser started, the bridge included.
    process_->setChildProcessModifier([] { ::setsid(); });
    // --no-remote keeps Firefox from handing the start to another running instance; the profile is
    // the one written above.
    process_->start(firefox_, {"--headless", "--marionette", "--no-remote", "--profile", folder_.path() + "/profile",
                               "about:blank"});
    if (!process_->waitForStarted(StartMs))
        return Fail("cannot start " + firefox_ + ": " + process_->errorString());
    // Set only once the process has started; Stop uses it as the group id, since setsid made the
    // browser its group leader.
    pid_ = process_->processId();

    if (!ConnectMarionette())
        return Fail(error_);
    if (!Command("WebDriver:NewSession", QJsonObject{}))
        return Fail(error_);
    if (!Command("Addon:Install", QJsonObject{{"path", addonPackage_}, {"temporary", true}}))
        return Fail(error_);
    // Navigate is skipped for an empty url or about:blank, because the browser already started
    // there.
    if (!url_.isEmpty() && url_ != "about:blank" && !Command("WebDriver:Navigate", QJsonObject{{"url", url_}}))
        return Fail(error_);
    return true;
}

bool FirefoxSession::ConnectMarionette() {
    // The profile names the port Marionette took once it listens.
    const QString portFile = folder_.path() + "/profile/MarionetteActivePort";
    // Polls every 50 ms, handling events in between, until the port appears, the deadline passes,
    // or the browser exits.
    const QDeadlineTimer deadline(StartMs);
    int port = 0;
    while (port <= 0) {
        if (deadline.hasExpired() || process_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("Marionette did not start: ") + QString::fromLocal8Bit(BrowserOutput());
            return false;
        }
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly))
            port = file.readAll().trimmed().toInt();
        if (port <= 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    marionette_.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!marionette_.waitForConnected(CommandMs)) {
        error_ = "cannot reach Marionette: " + marionette_.errorString();
        return false;
    }
    QByteArray greeting;
    if (!ReadPacket(greeting))
        return false;
    // Only protocol version 3 is accepted.
    if (QJsonDocument::fromJson(greeting).object().value("marionetteProtocol").toInt() != 3) {
        error_ = "an unknown Marionette greeting: " + QString::fromUtf8(greeting);
        return false;
    }
    return true;
}

// Marionette's packets: the length in decimal digits, a colon, then that many bytes of JSON.
bool FirefoxSession::ReadPacket(QByteArray& packet) {
    const QDeadlineTimer deadline(CommandMs);
    while (true) {
        // Example: pending_ "5:[1,2]x" gives colon 1 and length 5; since its size 8 is at least 7,
        // the packet is "[1,2]" and "x" stays for the next call.
        const qsizetype colon = pending_.indexOf(':');
        if (colon > 0) {
            const qsizetype length = pending_.left(colon).toLongLong();
            if (pending_.size() >= colon + 1 + length) {
                packet = pending_.mid(colon + 1, length);
                pending_.remove(0, colon + 1 + length);
                return true;
            }
        }
        // More data is awaited only when the socket has nothing buffered, within the time left of
        // one deadline for the whole packet.
        if (!marionette_.bytesAvailable() &&
            (deadline.hasExpired() || !marionette_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))) {
            error_ = QStringLiteral("Marionette did not answer");
            return false;
        }
        pending_ += marionette_.readAll();
    }
}

bool FirefoxSession::Command(const QString& name, const QJsonObject& parameters) {
    // Ids rise with each command so its answer can be told from other packets.
    const int id = nextId_++;
    // A command is [0, id, name, parameters], framed below with its byte length.
    const QByteArray body = QJsonDocument(QJsonArray{0, id, name, parameters}).toJson(QJsonDocument::Compact);
    marionette_.write(QByteArray::number(body.size()) + ':' + body);
    if (!marionette_.waitForBytesWritten(CommandMs)) {
        error_ = name + ": cannot write to Marionette";
        return false;
    }
    // The answer: [1, id, error, result].
    while (true) {
        QByteArray packet;
        if (!ReadPacket(packet))
            return false;
        const QJsonArray answer = QJsonDocument::fromJson(packet).array();
        // Packets that are not the answer to this id are skipped, and reading goes on.
        if (answer.size() != 4 || answer[0].toInt() != 1 || answer[1].toInt() != id)
            continue;
        if (!answer[2].isNull()) {
            // A non-null error field fails the command, and the error object is kept as text.
            error_ = name + ": " + QJsonDocument(answer[2].toObject()).toJson(QJsonDocument::Compact);
            return false;
        }
        return true;
    }
}

QByteArray FirefoxSession::BrowserOutput(qint64 maxBytes) const {
    QFile log(folder_.path() + "/browser.log");
    if (!log.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray all = log.readAll();
    // Keeps the last maxBytes bytes, or the whole log when it is shorter.
    return all.right(maxBytes);
}

void FirefoxSession::Stop() {
    // The socket is dropped first, so no command is left waiting on a dying browser.
    marionette_.abort();
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(-pid_), SIGTERM);
        if (!process_->waitForFinished(StopGraceMs))
            ::kill(static_cast<pid_t>(-pid_), SIGKILL);
        process_->waitForFinished(StopGraceMs);
        // Whatever of the group outlived the browser (a content process, the bridge) goes as well.
        ::kill(static_cast<pid_t>(-pid_), SIGKILL);
        // Reset so a later Stop, such as the destructor's, sends no signals.
        pid_ = 0;
    }
    process_.reset();
}
