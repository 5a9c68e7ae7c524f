#include "uUpdate.h"

#include "uBannerPictures.h"
#include "uBannerRules.h"
#include "uBannerSystem.h"
#include "uCodePage.h"
#include "uConfig.h"
#include "uRegistry.h"

#include <QFile>
#include <QLocale>
#include <QTcpSocket>

#include <cctype>
#include <optional>

namespace {

std::string Numbered(const char* name, int banner) {
    return name + std::to_string(banner);
}

// The banner server as the settings name it: its host (empty for none) and port.
struct BannerServer {
    std::string host;
    quint16 port = 80;
};

BannerServer ReadBannerServer() {
    BannerServer server;
    TRegistry registry;
    if (!registry.OpenKey(VorkeyRegistryKey, false))
        return server;
    server.host = registry.ReadString("BannerHost").value_or(std::string());
    // Blanks around a host name typed by hand are no part of it.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!server.host.empty() && blank(server.host.back()))
        server.host.pop_back();
    while (!server.host.empty() && blank(server.host.front()))
        server.host.erase(server.host.begin());
    const std::optional<std::int32_t> port = registry.ReadInteger("BannerPort");
    if (port && *port >= 1 && *port <= 65535)
        server.port = static_cast<quint16>(*port);
    return server;
}

} // namespace

std::string DefaultBannerAddress(int banner) {
    return "http://www.vorkey.example/banner" + std::to_string(banner) + ".html";
}

PageAddress BannerClickPage(std::string_view address) {
    std::size_t start = 0;
    while (start < address.size() && (address[start] == ' ' || address[start] == '\t'))
        ++start;
    const std::string_view text = address.substr(start);
    const auto startsWith = [text](std::string_view scheme) {
        if (text.size() < scheme.size())
            return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i])
                return false;
        return true;
    };
    if (text.empty())
        return {};
    if (!startsWith("http://") && !startsWith("https://"))
        return {PageAddressKind::Refused, QUrl()};
    return PageForAddress(address);
}

TfUpdate::TfUpdate(BannerSeams seams, QObject* parent) : QObject(parent), seams_(std::move(seams)) {
    setObjectName(QStringLiteral("fUpdate"));
    if (!seams_.now)
        seams_.now = BannerNow;
    if (!seams_.online)
        seams_.online = BannerOnline;
    CSADBar = new QTcpSocket(this);
    CSADBar->setObjectName(QStringLiteral("CSADBar"));
    connect(CSADBar, &QTcpSocket::connected, this, &TfUpdate::CSADBarConnect);
    connect(CSADBar, &QTcpSocket::readyRead, this, &TfUpdate::CSADBarRead);
    connect(CSADBar, &QTcpSocket::disconnected, this, &TfUpdate::CSADBarDisconnect);
    // Socket errors end the contact quietly.
    connect(CSADBar, &QTcpSocket::errorOccurred, this, &TfUpdate::CSADBarDisconnect);
    FormCreate();
}

TfUpdate::~TfUpdate() {
    // The connection goes with the client; its last signals reach nobody.
    CSADBar->disconnect(this);
    CSADBar->abort();
}

void TfUpdate::FormCreate() {
    // 1. The values of the key Main, and the next banner.
    ReadValues();
    // 2. What the status report says of this system.
    status_.charset = BannerCharset(CodePage::Current().Name());
    status_.languageId = BannerLanguageId(QLocale::system());
    // 3. A banner whose picture is missing gives way to banner 1 when that one is there.
    if (!BannerPictureExists(adid_) && BannerPictureExists(1))
        adid_ = 1;
    // 4.-5.
    ++views_[static_cast<std::size_t>(adid_ - 1)];
    if (BannerPictureExists(adid_))
        currentFile_ = BannerPictureName(adid_);
    // 6.-7. Contact, when due. Connecting goes on in the event loop.
    const BannerServer server = ReadBannerServer();
    if (server.host.empty() || !ContactWanted())
        return;
    contacting_ = true;
    CSADBar->connectToHost(QString::fromStdString(server.host), server.port);
}

void TfUpdate::ReadValues() {
    TRegistry registry;
    keyOpened_ = registry.OpenKey(BannerRegistryKey, true);
    for (int k = 1; k <= banner::BannerCount; ++k)
        urls_[static_cast<std::size_t>(k - 1)] = DefaultBannerAddress(k);
    if (!keyOpened_) {
        // Nothing to read: no start is counted, and the first banner shows.
        adid_ = 1;
        return;
    }
    starts_ = static_cast<std::uint32_t>(registry.ReadInteger("UC").value_or(0)) + 1;
    // Any stored number, also a hand-edited one outside 1 to 3, gives a banner in range.
    adid_ = banner::NextBannerNumber(registry.ReadInteger("ADID").value_or(3));
    for (int k = 1; k <= banner::BannerCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        views_[i] = static_cast<std::uint32_t>(registry.ReadInteger(Numbered("VC", k)).value_or(0));
        clicks_[i] = static_cast<std::uint16_t>(registry.ReadInteger(Numbered("CC", k)).value_or(0));
        if (const std::optional<std::string> url = registry.ReadString(Numbered("URL", k)))
            urls_[i] = *url;
    }
}

bool TfUpdate::ContactWanted() {
    TRegistry registry;
    if (!registry.OpenKey(BannerRegistryKey, true))
        return false;
    const double last = banner::RequestFromBytes(registry.ReadBinary("Request").value_or(std::string()));
    const double now = seams_.now();
    if (!banner::ContactDue(last, now) || !seams_.online())
        return false;
    // The moment is stored before connecting, so a failed contact also waits for the next interval.
    return registry.WriteBinary("Request", banner::RequestBytes(now));
}

void TfUpdate::WriteCounters() const {
    TRegistry registry;
    if (!registry.OpenKey(BannerRegistryKey, true))
        return;
    registry.WriteInteger("UC", static_cast<std::int32_t>(starts_));
    registry.WriteInteger("ADID", adid_);
    for (int k = 1; k <= banner::BannerCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        registry.WriteInteger(Numbered("VC", k), static_cast<std::int32_t>(views_[i]));
        registry.WriteInteger(Numbered("CC", k), clicks_[i]);
    }
}

std::string TfUpdate::CurrentBannerPath() const {
    return currentFile_.empty() ? std::string() : BannerPicturePath(adid_);
}

void TfUpdate::CountView() {
    ++views_[static_cast<std::size_t>(adid_ - 1)];
}

void TfUpdate::CountClick() {
    ++clicks_[static_cast<std::size_t>(adid_ - 1)];
}

void TfUpdate::CSADBarConnect() {
    // The stamps of the pictures that are there; a missing one keeps the value it had.
    for (int k = 1; k <= banner::BannerCount; ++k)
        if (const std::optional<std::uint32_t> stamp = BannerPictureStamp(k))
            status_.stamps[static_cast<std::size_t>(k - 1)] = *stamp;
    status_.views = views_;
    status_.clicks = clicks_;
    status_.starts = starts_;
    const banner::BannerActions actions = transfer_.Connected(status_);
    // What was reported is no longer counted here.
    views_.fill(0);
    clicks_.fill(0);
    starts_ = 0;
    Carry(actions);
}

void TfUpdate::CSADBarRead() {
    const QByteArray bytes = CSADBar->readAll();
    if (transfer_.Over())
        return;
    Carry(transfer_.Received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

void TfUpdate::CSADBarDisconnect() {
    if (!contacting_)
        return;
    if (!transfer_.Over())
        transfer_.Closed();
    EndContact();
}

void TfUpdate::Carry(const banner::BannerActions& actions) {
    for (const banner::BannerAction& action : actions) {
        switch (action.kind) {
        case banner::BannerAction::Send:
            CSADBar->write(action.bytes.data(), static_cast<qint64>(action.bytes.size()));
            break;
        case banner::BannerAction::StartFile:
            download_.reset();
            downloadFailed_ = !MakeBannerDownloadFolder();
            if (!downloadFailed_) {
                download_ = std::make_unique<QFile>(QString::fromStdString(BannerDownloadPath()));
                downloadFailed_ = !download_->open(QIODevice::WriteOnly | QIODevice::Truncate);
            }
            break;
        case banner::BannerAction::AppendFile:
            if (!downloadFailed_ && download_ &&
                download_->write(action.bytes.data(), static_cast<qint64>(action.bytes.size())) !=
                    static_cast<qint64>(action.bytes.size()))
                downloadFailed_ = true;
            break;
        case banner::BannerAction::FinishBanner:
            FinishBanner(action);
            break;
        case banner::BannerAction::Disconnect:
            CSADBar->abort();
            EndContact();
            return;
        }
    }
}

void TfUpdate::FinishBanner(const banner::BannerAction& action) {
    if (!download_)
        return;
    const bool written = !downloadFailed_ && download_->flush();
    download_->close();
    download_.reset();
    if (!written || !InstallBannerPicture(action.banner, action.fileSize, action.stamp))
        return;
    urls_[static_cast<std::size_t>(action.banner - 1)] = action.address;
    TRegistry registry;
    if (registry.OpenKey(BannerRegistryKey, true))
        registry.WriteString(Numbered("URL", action.banner), action.address);
}

void TfUpdate::EndContact() {
    if (!contacting_)
        return;
    contacting_ = false;
    // A picture cut off stays behind in temp.gif and is truncated at the next download.
    download_.reset();
    emit ContactEnded();
}
