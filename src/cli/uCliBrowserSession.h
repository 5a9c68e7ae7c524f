// One run of a Chromium-family browser for `vorkey-cli browser`: a fresh temporary folder, the browser
// started in it with Vorkey's extension loaded, and everything gone again afterwards.
//
// What a session keeps:
// - Prepare() makes a temporary folder of its own (mode 0700) holding the browser's profile, the
//   native-messaging host manifest in the profile's NativeMessagingHosts folder (naming the bridge by
//   its absolute path and the extension's origins), and the path of the session's bridge socket. The
//   caller listens on SocketPath() before Start(): the browser's environment names it in
//   VORKEY_BRIDGE_SOCKET, which reaches the bridge the browser starts.
// - The browser's own files all stay in that folder: its temporary files (TMPDIR), its configuration
//   home (CHROME_CONFIG_HOME, where it keeps crash reports beside the profiles) and its cache home
//   (XDG_CACHE_HOME). Nothing is written into the user's home.
// - Start() runs the browser in a process group of its own (a new session), so that Stop() reaches
//   every process it started, the bridge included. The browser is also killed when the thread that
//   started it ends (the process that owns the session, when that is its main thread), so a crashed
//   caller leaves no invisible browser behind.
// - Stop() (also run by the destructor, and safe to call again) sends SIGTERM to the whole group, then
//   SIGKILL to what is left after the grace time, waits until none of the group remains, ends any
//   process that left the group but names the folder on its command line (the browser's crash handler
//   does both), and removes the folder. It returns when all that is done, whether the browser was
//   still running, had died, or never started.
// - While a session runs, SIGINT and SIGTERM (unless ignored) are held back: the browser's group is
//   killed at once, and when the last session has been stopped the signal is delivered again as it
//   would have been. A second such signal is delivered at once instead.
// - The browser's standard output and error (and the bridge's error output) go to a log in the folder,
//   read with BrowserOutput() for a message when something went wrong.
// - Sessions are made, started and stopped by one thread (the main one). The calls return false with
//   ErrorText() on failure; nothing throws.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

struct TBrowserOptions {
    // The browser's command: a path, or a name looked up in PATH.
    QString browser = QStringLiteral("chromium");
    bool headless = false;
    // Passed on to the browser after the session's own switches, before the address.
    QStringList browserArgs;
    // The unpacked extension loaded with --load-extension.
    QString extensionFolder;
    // The bridge program named in the host manifest (made absolute).
    QString bridgePath;
    // The address opened at start; empty: none.
    QString url;
    // How long Stop() lets the browser end after SIGTERM before it sends SIGKILL.
    int stopGraceMs = 3000;
};

class TBrowserSession : public QObject {
    Q_OBJECT
public:
    // The longest socket path a Unix socket address holds (sun_path without its closing zero).
    static constexpr int MaxSocketPathBytes = 107;

    explicit TBrowserSession(TBrowserOptions options, QObject* parent = nullptr);
    ~TBrowserSession() override;
    TBrowserSession(const TBrowserSession&) = delete;
    TBrowserSession& operator=(const TBrowserSession&) = delete;

    // Makes the temporary folder, the profile and the host manifest. The folder lies in the
    // temporary-files folder ($TMPDIR), or in /tmp when the socket path there would be too long.
    bool Prepare();
    // Prepares when not done yet, then starts the browser and waits until it runs. A session starts
    // once; on failure nothing is left behind.
    bool Start();
    void Stop();

    // Empty until Prepare() and after Stop().
    QString Folder() const { return folder_; }
    QString ProfileFolder() const;
    QString ManifestPath() const;
    QString SocketPath() const;

    // The browser's process ID, which is also its process group's; 0 when not started.
    pid_t ProcessId() const { return pid_; }
    // Whether the browser's own process is still running (checked now, without waiting for events).
    bool IsRunning();
    // Waits up to msecs for the browser's process to end; true when it has ended.
    bool WaitForExit(int msecs);
    // How the browser's process ended, once it has: its exit code (-1 when killed), or the signal that
    // killed it (0 when it exited), and both as a sentence.
    int ExitCode() const;
    int ExitSignal() const;
    QString ExitText() const;
    // The end of what the browser wrote to its standard output and error (at most maxBytes), for a
    // message when something went wrong; empty after Stop().
    QByteArray BrowserOutput(qint64 maxBytes = 4096) const;

    QString ErrorText() const { return error_; }

    // The browser's arguments for these options and this profile (everything after the command).
    static QStringList BrowserArguments(const TBrowserOptions& options, const QString& profileFolder, bool asRoot);

signals:
    // The browser's process ended, whoever ended it: through the event loop, or at once from within
    // IsRunning(), WaitForExit() or Stop() when they see it end.
    void BrowserExited();

private:
    bool Fail(const QString& text);
    void RemoveFolder();
    void EndProcesses();

    TBrowserOptions options_;
    QString folder_;
    QProcess* process_ = nullptr;
    pid_t pid_ = 0;
    bool started_ = false;
    bool holdingSignals_ = false;
    bool exited_ = false;
    int exitCode_ = -1;
    int exitSignal_ = 0;
    QString error_;
};
