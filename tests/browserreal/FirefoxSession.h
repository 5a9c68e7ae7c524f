// One run of headless Firefox (Debian's firefox-esr) with Vorkey's extension, for the live tests: the
// counterpart of TBrowserSession for a browser that loads an unsigned extension only through its
// remote protocol.
//
// - Start() makes a temporary folder holding a fresh profile and a home whose ~/.mozilla gets the host
//   manifest from the program's own writer (WriteNativeHostManifests). It starts Firefox in a process
//   group of its own with Marionette on a free loopback port (the profile names the port it took),
//   installs the add-on package built with the program (the one the Debian package ships) as a
//   temporary add-on through Marionette and opens the address. Every host name resolves to loopback.
// - The browser's environment names SocketPath() in VORKEY_BRIDGE_SOCKET, which reaches the bridge it
//   starts: the caller listens there before Start().
// - Stop() (also run by the destructor) ends the whole group, SIGTERM then SIGKILL, and removes the
//   folder. Waiting runs the event loop up to a deadline.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

class FirefoxSession {
public:
    FirefoxSession(QString firefox, QString bridgePath, QString addonPackage, QString url);
    ~FirefoxSession();
    FirefoxSession(const FirefoxSession&) = delete;
    FirefoxSession& operator=(const FirefoxSession&) = delete;

    // False with ErrorText() when any step failed (the browser is then stopped).
    bool Start();
    void Stop();

    QString SocketPath() const { return folder_.path() + "/bridge"; }
    QString ErrorText() const { return error_; }
    // The end of what the browser (and the bridge) wrote to standard output and error.
    QByteArray BrowserOutput(qint64 maxBytes = 4096) const;

private:
    bool Fail(const QString& why);
    bool WritePreferences();
    bool ConnectMarionette();
    // Sends a Marionette command and waits for its answer; false with the error as ErrorText().
    bool Command(const QString& name, const QJsonObject& parameters);
    bool ReadPacket(QByteArray& packet);

    QString firefox_, bridgePath_, addonPackage_, url_;
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    qint64 pid_ = 0;
    QTcpSocket marionette_;
    QByteArray pending_;
    int nextId_ = 1;
    QString error_;
};
