// A stand-in for the browser extension behind vorkey-bridge: a local socket connected to the
// provider's server, speaking the framed JSON of the wire. It runs in a thread of its own, since the
// provider blocks its own thread while it waits for a reply. It answers "read", "write", "frozen",
// "open" and "simulate" from a page model (documents by tab and frame, as the content scripts would
// report them), logs every request, and sends the events a test gives it.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QThread>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QLocalSocket;
class QObject;

class FakeExtension {
public:
    enum class Mode {
        Answer,       // every request is answered at once
        Silent,       // nothing is answered
        Hold,         // replies are kept until ReleaseHeld
        DieOnRequest, // the connection is dropped when a request arrives
    };

    explicit FakeExtension(const QString& socketPath);
    ~FakeExtension();
    FakeExtension(const FakeExtension&) = delete;
    FakeExtension& operator=(const FakeExtension&) = delete;

    bool Connected() const { return connected_; }

    // Sends a message (framed); returns once it is handed to the socket.
    void Send(const QJsonObject& message);
    // Sends bytes as they are, framing included.
    void SendRaw(const QByteArray& bytes);
    // Ends the connection.
    void Disconnect();

    // The document a "read" of doc["frame"] (or of `asFrame`) in the tab answers; writes land in it.
    void SetDoc(int tab, const QJsonObject& doc, qint64 asFrame = -1);
    QJsonObject Doc(int tab, qint64 frame) const;
    void RemoveDoc(int tab, qint64 frame);
    // What "frozen" answers for the tab; without it, every document of the tab, top page first.
    void SetFrozen(int tab, const QJsonArray& docs);
    // The tab "open" answers.
    void SetOpenedTab(int tab);

    void SetMode(Mode mode);
    // Sent before the next reply, in order (as events that happen while the program waits).
    void SendBeforeNextReply(std::vector<QJsonObject> events);
    // Sends the replies kept in Hold mode.
    void ReleaseHeld();

    std::vector<QJsonObject> Requests() const;
    // The requests of one type, in order.
    std::vector<QJsonObject> Requests(const QString& type) const;
    void ClearRequests();

    // Framing: a 32-bit little-endian length and the bytes.
    static QByteArray Frame(const QByteArray& body);

private:
    void RunInThread(const std::function<void()>& work);
    void OnReadable();
    void Handle(const QJsonObject& request);
    QJsonObject Answer(const QJsonObject& request);

    QThread thread_;
    QObject* context_ = nullptr;
    QLocalSocket* socket_ = nullptr; // lives in thread_
    QByteArray buffer_;              // thread_ only
    bool connected_ = false;

    mutable std::mutex mutex_;
    std::map<std::pair<int, qint64>, QJsonObject> docs_;
    std::map<int, QJsonArray> frozen_;
    int openedTab_ = 99;
    Mode mode_ = Mode::Answer;
    std::vector<QJsonObject> beforeReply_;
    std::vector<QByteArray> held_;
    std::vector<QJsonObject> requests_;
};

// ---- Messages and pages, as the extension writes them ----
namespace fake {

QJsonObject Element(const QString& type, const QString& name, const QString& value = {});
QJsonObject Form(const std::vector<QJsonObject>& elements);
// A document of a frame. The origin defaults to the address's scheme and host.
QJsonObject Doc(qint64 frame, const QString& url, const std::vector<QJsonObject>& forms,
                const std::vector<qint64>& frames = {}, const QString& title = QStringLiteral("Page"),
                const QString& origin = {});
QString OriginOf(const QString& url);
// A login form: a text field "userid", a password field "passwd", a submit button.
QJsonObject LoginForm(const QString& id = {}, const QString& pwd = {});

QJsonObject Tab(int tab, const QString& url, const QString& title = QStringLiteral("Page"), bool html = true,
                int window = 1);
QJsonObject Hello(const std::vector<QJsonObject>& tabs, int front);
QJsonObject TabOpened(const QJsonObject& tab);
QJsonObject TabClosed(int tab);
QJsonObject Focus(int tab);
QJsonObject DocumentComplete(const QJsonObject& tab, qint64 frame, const QString& url, bool late = false);
QJsonObject BeforeNavigate(int tab, qint64 frame, const QString& url);

} // namespace fake
