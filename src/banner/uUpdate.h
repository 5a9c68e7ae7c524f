// The banner client fUpdate: a hidden object that the main window creates at its start and again every
// six hours, and destroys. Each creation moves to the next of the three banners (1, 2, 3, 1, ...),
// counts a view for it, and names its picture file; the main window, the login dialog and the lock
// dialog show what it names and tell it of views and clicks. The counts not yet reported and the click
// addresses live in the registry key Main; WriteCounters stores them.
//
// At most once per 0.2 day (the registry value Request), when a banner host is set and the system is
// online, the client connects to the banner server, reports its counts and the date stamps of its
// picture files, and downloads the pictures the server lists as new, with their click addresses. The
// transfer logic is banner::TBannerTransfer; this class carries its actions out over a QTcpSocket on
// the event loop: nothing waits, and a failure of any kind ends the contact quietly with every picture
// as it was.
//
// Settings in the main key "\Software\Brenmar\Vorkey\": BannerHost (a string; empty or absent means
// the client never connects) and BannerPort (an integer, 80 when absent or not a port).
#pragma once

#include "uBannerProtocol.h"
#include "uBannerTransfer.h"
#include "uPageAddress.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QFile;
class QTcpSocket;

// The registry key of the banner values.
inline constexpr std::string_view BannerRegistryKey = "\\Software\\Brenmar\\Vorkey\\Main\\";

// The click addresses a banner has until the server sends one.
std::string DefaultBannerAddress(int banner);

// The page a banner's click address opens: an absolute http or https URL with a host (PageForAddress)
// and nothing else. An address without a scheme is not guessed at, and any other scheme, an option-like
// text or a control character is Refused; these addresses come from the network.
PageAddress BannerClickPage(std::string_view address);

// What the client asks of the system; tests replace them.
struct BannerSeams {
    // The moment now as Request keeps it (BannerNow).
    std::function<double()> now;
    // Whether the system has a network connection (BannerOnline).
    std::function<bool()> online;
};

class TfUpdate : public QObject {
    Q_OBJECT

public:
    // Runs the creation: reads the values of the key Main, moves to the next banner, counts a view for
    // it and, when a contact is due, starts connecting.
    explicit TfUpdate(BannerSeams seams = {}, QObject* parent = nullptr);
    ~TfUpdate() override;
    TfUpdate(const TfUpdate&) = delete;
    TfUpdate& operator=(const TfUpdate&) = delete;

    // Writes UC, ADID, VC1 to VC3 and CC1 to CC3 to the key Main; nothing when it cannot be opened.
    void WriteCounters() const;

    // The current banner, 1 to 3.
    int CurrentBanner() const { return adid_; }
    // The current banner's picture file name ("bar2.gif"), empty when its file was not there.
    const std::string& CurrentBannerFile() const { return currentFile_; }
    // Its full path in the program home, empty when there is none.
    std::string CurrentBannerPath() const;
    // The current banner's click address.
    const std::string& ClickAddress() const { return urls_[static_cast<std::size_t>(adid_ - 1)]; }

    // The banner was on screen for another 10 seconds; it was clicked.
    void CountView();
    void CountClick();

    // The counts not yet reported, and the click addresses, of banners 1 to 3.
    std::uint32_t ViewCount(int banner) const { return views_[static_cast<std::size_t>(banner - 1)]; }
    std::uint16_t ClickCount(int banner) const { return clicks_[static_cast<std::size_t>(banner - 1)]; }
    std::uint32_t StartCount() const { return starts_; }
    const std::string& Url(int banner) const { return urls_[static_cast<std::size_t>(banner - 1)]; }

    // A contact was started at this creation and has not ended yet.
    bool Contacting() const { return contacting_; }
    // What the contact's transfer came to (Idle when none was started).
    banner::TBannerTransfer::State TransferState() const { return transfer_.CurrentState(); }

    // The socket to the banner server.
    QTcpSocket* CSADBar = nullptr;

signals:
    // The contact ended: done, refused, closed by the server or failed.
    void ContactEnded();

private:
    void FormCreate();
    void ReadValues();
    bool ContactWanted();
    void CSADBarConnect();
    void CSADBarRead();
    void CSADBarDisconnect();
    void Carry(const banner::BannerActions& actions);
    void FinishBanner(const banner::BannerAction& action);
    void EndContact();

    BannerSeams seams_;
    int adid_ = 1;
    std::array<std::uint32_t, banner::BannerCount> views_{};
    std::array<std::uint16_t, banner::BannerCount> clicks_{};
    std::uint32_t starts_ = 0;
    std::array<std::string, banner::BannerCount> urls_;
    std::string currentFile_;
    // Values read at creation could be stored: the key Main opened.
    bool keyOpened_ = false;
    banner::BannerStatus status_;
    banner::TBannerTransfer transfer_;
    std::unique_ptr<QFile> download_;
    bool downloadFailed_ = false;
    bool contacting_ = false;
};
