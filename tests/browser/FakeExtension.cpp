/*
 * Plays the extension's side of the wire on a worker thread of its own. The constructor starts
 * that thread, moves a context object onto it and creates the socket there. Every socket action
 * from the test thread goes through RunInThread as a blocking queued call, so test calls return
 * only once the worker has run them. Incoming bytes are buffered and cut into length-prefixed
 * frames by OnReadable; Handle logs each request and acts by mode, and Answer builds replies from
 * the page model. The model, mode, request log and held replies are shared by both threads, so
 * they are touched only under mutex_.
 */
#include "FakeExtension.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocalSocket>

// The thread must already run before moveToThread and the blocking call, or the queued work would
// never be processed and the constructor would wait forever.
FakeExtension::FakeExtension(const QString& socketPath) {
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
    RunInThread([this, socketPath] {
        // Creating the socket inside the worker makes the worker its owning thread, so its signals
        // and I/O run there rather than on the test thread, which the provider may block.
        socket_ = new QLocalSocket(context_);
        QObject::connect(socket_, &QLocalSocket::readyRead, context_, [this] { OnReadable(); });
        socket_->connectToServer(socketPath);
        // connected_ is written on the worker but read by Connected() on the test thread, which
        // can only happen after this blocking call has returned.
        connected_ = socket_->waitForConnected(5000);
    });
}

FakeExtension::~FakeExtension() {
    // The socket is deleted on its own thread, and the context is handed back to the main thread
    // before the worker stops, so it can be deleted here once wait() has returned.
    QThread* home = QCoreApplication::instance()->thread();
    RunInThread([this, home] {
        delete socket_;
        socket_ = nullptr;
        context_->moveToThread(home);
    });
    thread_.quit();
    thread_.wait();
    delete context_;
}

void FakeExtension::RunInThread(const std::function<void()>& work) {
    // Blocks the caller until the work has run on the worker, so calling this from the worker
    // itself would deadlock.
    QMetaObject::invokeMethod(context_, work, Qt::BlockingQueuedConnection);
}

QByteArray FakeExtension::Frame(const QByteArray& body) {
    // Little-endian: byte i carries bits 8i to 8i+7, so a length of 300 becomes the bytes 2C 01 00
    // 00 ahead of the body.
    const auto length = static_cast<quint32>(body.size());
    QByteArray framed;
    for (int i = 0; i < 4; ++i)
        framed.append(static_cast<char>((length >> (8 * i)) & 0xFF));
    return framed + body;
}

void FakeExtension::Send(const QJsonObject& message) {
    SendRaw(Frame(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void FakeExtension::SendRaw(const QByteArray& bytes) {
    // Handed to the socket only: its thread writes it out while the provider reads.
    RunInThread([this, bytes] {
        if (socket_)
            socket_->write(bytes);
    });
}

void FakeExtension::Disconnect() {
    RunInThread([this] {
        if (socket_)
            socket_->disconnectFromServer();
    });
}

void FakeExtension::SetDoc(int tab, const QJsonObject& doc, qint64 asFrame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The key's frame is asFrame when it is zero or more, otherwise the document's own "frame"; a
    // second call with the same key replaces the first document.
    docs_[{tab, asFrame >= 0 ? asFrame : doc.value("frame").toInteger()}] = doc;
}

QJsonObject FakeExtension::Doc(int tab, qint64 frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = docs_.find({tab, frame});
    // A missing document yields an empty object instead of an error.
    return it == docs_.end() ? QJsonObject() : it->second;
}

void FakeExtension::RemoveDoc(int tab, qint64 frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    docs_.erase({tab, frame});
}

void FakeExtension::SetFrozen(int tab, const QJsonArray& docs) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once set, this list overrides the default "frozen" answer for the tab, which is otherwise
    // built from docs_.
    frozen_[tab] = docs;
}

void FakeExtension::SetOpenedTab(int tab) {
    std::lock_guard<std::mutex> lock(mutex_);
    openedTab_ = tab;
}

void FakeExtension::SetMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
}

void FakeExtension::SendBeforeNextReply(std::vector<QJsonObject> events) {
    std::lock_guard<std::mutex> lock(mutex_);
    beforeReply_ = std::move(events);
}

void FakeExtension::ReleaseHeld() {
    std::vector<QByteArray> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The replies are swapped out under the lock but sent after releasing it, since SendRaw
        // waits on the worker, whose Handle takes the same mutex.
        held.swap(held_);
    }
    for (const QByteArray& reply : held)
        SendRaw(reply);
}

std::vector<QJsonObject> FakeExtension::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy taken under the lock, so the test can read it while the worker keeps logging.
    return requests_;
}

std::vector<QJsonObject> FakeExtension::Requests(const QString& type) const {
    std::vector<QJsonObject> matching;
    for (const QJsonObject& request : Requests())
        if (request.value("type").toString() == type)
            matching.push_back(request);
    return matching;
}

void FakeExtension::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

void FakeExtension::OnReadable() {
    // Data may arrive split or several frames at once; the buffer keeps the leftover bytes between
    // calls.
    buffer_.append(socket_->readAll());
    while (buffer_.size() >= 4) {
        quint32 length = 0;
        // Rebuilds the little-endian length from byte 3 down to byte 0, the reverse of Frame.
        for (int i = 3; i >= 0; --i)
            length = length << 8 | static_cast<unsigned char>(buffer_[i]);
        // An incomplete frame stays in the buffer until more bytes arrive.
        if (static_cast<quint32>(buffer_.size()) < 4 + length)
            return;
        // A body that is not a JSON object becomes an empty object; it is still logged, and Answer
        // refuses it as an unknown request.
        const QJsonObject request = QJsonDocument::fromJson(buffer_.mid(4, length)).object();
        buffer_.remove(0, 4 + static_cast<qsizetype>(length));
        Handle(request);
        // Handle may have aborted the connection in DieOnRequest mode, so frames still in the
        // buffer are not handled.
        if (!socket_ || socket_->state() != QLocalSocket::ConnectedState)
            return;
    }
}

void FakeExtension::Handle(const QJsonObject& request) {
    Mode mode;
    std::vector<QJsonObject> before;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The mode and the pending events are taken under the lock, and the swap empties
        // beforeReply_, so those events precede only this one reply.
        requests_.push_back(request);
        mode = mode_;
        before.swap(beforeReply_);
    }
    if (mode == Mode::DieOnRequest) {
        // The request is already logged, but no events and no reply go out.
        socket_->abort();
        return;
    }
    // The events are written even in Silent and Hold modes, ahead of a reply that is withheld or
    // kept.
    for (const QJsonObject& event : before)
        socket_->write(Frame(QJsonDocument(event).toJson(QJsonDocument::Compact)));
    if (mode == Mode::Silent)
        return;
    const QByteArray reply = Frame(QJsonDocument(Answer(request)).toJson(QJsonDocument::Compact));
    if (mode == Mode::Hold) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.push_back(reply);
        return;
    }
    socket_->write(reply);
}

QJsonObject FakeExtension::Answer(const QJsonObject& request) {
    const QString type = request.value("type").toString();
    const int tab = request.value("tab").toInt();
    const qint64 frame = request.value("frame").toInteger();
    // The request's id is echoed back so the provider can match the reply to its request.
    QJsonObject reply{{"type", "reply"}, {"id", request.value("id")}, {"ok", true}};
    const auto refuse = [&](const QString& why) {
        return QJsonObject{{"type", "reply"}, {"id", request.value("id")}, {"ok", false}, {"error", why}};
    };
    std::lock_guard<std::mutex> lock(mutex_);
    if (type == "read") {
        auto it = docs_.find({tab, frame});
        if (it == docs_.end())
            return refuse("no such frame");
        reply.insert("doc", it->second);
    } else if (type == "write") {
        auto it = docs_.find({tab, frame});
        // A write is refused when the stored document's "document" id differs from the request's,
        // as after a navigation replaced the document.
        if (it == docs_.end() || it->second.value("document") != request.value("document"))
            return refuse("another document");
        QJsonObject doc = it->second;
        QJsonArray forms = doc.value("forms").toArray();
        int written = 0;
        // Writes whose form or element index is out of range are skipped and not counted. With one
        // form, writes to form 0 element 1 and to form 5 give "written": 1.
        for (const QJsonValue& value : request.value("writes").toArray()) {
            const QJsonObject write = value.toObject();
            const int f = write.value("form").toInt(), e = write.value("element").toInt();
            if (f < 0 || f >= forms.size())
                continue;
            // Qt JSON values are copies, so each level is changed and then assigned back up:
            // element into elements, elements into form, form into forms.
            QJsonObject form = forms[f].toObject();
            QJsonArray elements = form.value("elements").toArray();
            if (e < 0 || e >= elements.size())
                continue;
            QJsonObject element = elements[e].toObject();
            element.insert("value", write.value("value"));
            elements[e] = element;
            form.insert("elements", elements);
            forms[f] = form;
            ++written;
        }
        doc.insert("forms", forms);
        it->second = doc;
        reply.insert("written", written);
    } else if (type == "frozen") {
        QJsonArray docs;
        // Without a list set by SetFrozen, every document of the tab is returned in ascending
        // frame order, since the map is keyed by tab, then frame.
        if (auto it = frozen_.find(tab); it != frozen_.end())
            docs = it->second;
        else
            for (const auto& [key, doc] : docs_)
                if (key.first == tab)
                    docs.append(doc);
        reply.insert("docs", docs);
    } else if (type == "open") {
        // openedTab_ is 99 unless SetOpenedTab changed it.
        reply.insert("tab", openedTab_);
    } else if (type != "simulate") {
        return refuse("unknown request");
    }
    return reply;
}

namespace fake {

QJsonObject Element(const QString& type, const QString& name, const QString& value) {
    return QJsonObject{{"type", type}, {"name", name}, {"value", value}};
}

QJsonObject Form(const std::vector<QJsonObject>& elements) {
    QJsonArray list;
    for (const QJsonObject& element : elements)
        list.append(element);
    return QJsonObject{{"elements", list}};
}

QString OriginOf(const QString& url) {
    const int scheme = url.indexOf("://");
    if (scheme < 0)
        return "null";
    const int path = url.indexOf('/', scheme + 3);
    return path < 0 ? url : url.left(path);
}

QJsonObject Doc(qint64 frame, const QString& url, const std::vector<QJsonObject>& forms,
                const std::vector<qint64>& frames, const QString& title, const QString& origin) {
    QJsonArray formList, frameList;
    for (const QJsonObject& form : forms)
        formList.append(form);
    for (qint64 child : frames)
        frameList.append(child);
    return QJsonObject{{"frame", frame},
                       {"url", url},
                       {"origin", origin.isEmpty() ? OriginOf(url) : origin},
                       {"document", QStringLiteral("doc-%1-%2").arg(frame).arg(url)},
                       {"title", title},
                       {"forms", formList},
                       {"frames", frameList}};
}

QJsonObject LoginForm(const QString& id, const QString& pwd) {
    return Form({Element("text", "userid", id), Element("password", "passwd", pwd), Element("submit", "go", "Log in")});
}

QJsonObject Tab(int tab, const QString& url, const QString& title, bool html, int window) {
    return QJsonObject{{"tab", tab}, {"window", window}, {"url", url}, {"title", title}, {"html", html}};
}

QJsonObject Hello(const std::vector<QJsonObject>& tabs, int front) {
    QJsonArray list;
    for (const QJsonObject& tab : tabs)
        list.append(tab);
    // Version 1 and an agent are always set, so a test breaks them only by overriding or removing
    // fields afterwards.
    return QJsonObject{{"type", "hello"}, {"version", 1}, {"agent", "FakeBrowser/1"}, {"tabs", list}, {"front", front}};
}

QJsonObject TabOpened(const QJsonObject& tab) {
    return QJsonObject{{"type", "tabOpened"}, {"tab", tab}};
}

QJsonObject TabClosed(int tab) {
    return QJsonObject{{"type", "tabClosed"}, {"tab", tab}};
}

QJsonObject Focus(int tab) {
    return QJsonObject{{"type", "focus"}, {"tab", tab}};
}

QJsonObject DocumentComplete(const QJsonObject& tab, qint64 frame, const QString& url, bool late) {
    return QJsonObject{{"type", "documentComplete"}, {"tab", tab}, {"frame", frame}, {"url", url}, {"late", late}};
}

QJsonObject BeforeNavigate(int tab, qint64 frame, const QString& url) {
    return QJsonObject{{"type", "beforeNavigate"}, {"tab", tab}, {"frame", frame}, {"url", url}};
}

} // namespace fake
