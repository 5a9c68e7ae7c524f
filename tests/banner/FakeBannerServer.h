// A banner server on loopback for the banner client's tests: it listens on a port the system chooses,
// takes the 45-byte status report, answers with the banner list it was given, and answers each file
// request with the picture it holds for that date stamp, in chunks, all of them in one write. It can
// close in the middle of a file, or send a chunk nobody asked for. It records what it received.
#pragma once

#include "uBannerProtocol.h"

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FakeBannerServer : public QObject {
    Q_OBJECT
public:
    FakeBannerServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool Listening() const { return listening_; }
    quint16 Port() const { return server_.serverPort(); }

    // What to answer.
    banner::BannerList list;
    std::map<std::uint32_t, std::string> pictures; // by date stamp
    std::size_t chunkSize = 1000;
    // Close the connection after this many bytes of the first picture requested (0: never).
    std::size_t closeAfterBytes = 0;
    // Send a file chunk before the banner list.
    bool chunkBeforeList = false;
    // Take file requests but send nothing until ReleaseFiles.
    bool holdFiles = false;

    // Sends what was held back, to a client that may be gone.
    void ReleaseFiles() {
        for (auto& [socket, picture] : held_)
            if (socket)
                SendPicture(*socket, picture);
        held_.clear();
    }

signals:
    void FileRequested();

public:
    // What came in.
    int connections = 0;
    std::string statusReport;            // the first 45 bytes of the last connection
    std::vector<std::uint32_t> requests; // the date stamps asked for, in order

private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections;
            received_.clear();
            statusReport.clear();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(*socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Read(QTcpSocket& socket) {
        const QByteArray bytes = socket.readAll();
        received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (statusReport.empty()) {
            if (received_.size() < banner::StatusReportSize)
                return;
            statusReport = received_.substr(0, banner::StatusReportSize);
            received_.erase(0, banner::StatusReportSize);
            std::string answer;
            if (chunkBeforeList)
                answer += banner::BuildFileChunk("unasked");
            answer += banner::BuildBannerList(list);
            Write(socket, answer);
        }
        while (received_.size() >= banner::FileRequestSize) {
            const std::string request = received_.substr(0, banner::FileRequestSize);
            received_.erase(0, banner::FileRequestSize);
            std::uint32_t stamp = 0;
            for (int i = 3; i >= 0; --i)
                stamp = (stamp << 8) | static_cast<unsigned char>(request[4 + static_cast<std::size_t>(i)]);
            requests.push_back(stamp);
            if (holdFiles)
                held_.emplace_back(&socket, pictures[stamp]);
            else
                SendPicture(socket, pictures[stamp]);
            emit FileRequested();
        }
    }

    void SendPicture(QTcpSocket& socket, const std::string& picture) {
        std::string answer;
        const bool cut = closeAfterBytes > 0 && requests.size() == 1;
        const std::string sent = cut ? picture.substr(0, closeAfterBytes) : picture;
        for (std::size_t at = 0; at < sent.size(); at += chunkSize)
            answer += banner::BuildFileChunk(std::string_view(sent).substr(at, chunkSize));
        if (!cut)
            answer += banner::BuildFileChunk({});
        Write(socket, answer);
        if (cut) {
            socket.flush();
            socket.disconnectFromHost();
        }
    }

    static void Write(QTcpSocket& socket, const std::string& bytes) {
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    QTcpServer server_;
    bool listening_ = false;
    std::vector<std::pair<QPointer<QTcpSocket>, std::string>> held_;
    std::string received_;
};
