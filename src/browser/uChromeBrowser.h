// The real browser's provider of the browser interface: the user's own Chromium-family browser, through
// our extension and vorkey-bridge on a local socket (the messages are in uBrowserMessages.h).
//
// - Each bridge connection is one browser (profile). Each of its tabs is a top-level browser window of
//   class BrowserFrameClass with a window handle of its own, unique across connections; a closed tab's
//   browser object keeps answering its handle. A tab whose top page runs our content script shows an
//   HTML page (the child windows DocObjectViewClass and HtmlViewClass); any other tab has no child
//   windows and its document is no HTML document.
// - The shell window collection lists the open tabs in registration order: "hello" and "tabOpened"
//   append a tab and raise WindowRegistered; "tabClosed" and a lost connection remove the tab and raise
//   WindowRevoked. The z-order holds the tabs in the order of last focus, front first: "focus" (and
//   "hello"'s front tab) brings a tab to the front and raises CommandStateChange on it.
// - "documentComplete" updates the tab and raises DocumentComplete (pDisp: the tab's browser for its top
//   page, a frame's browser for a frame); a late one (a login form a page added after it loaded) at
//   most once a second per frame, by the clock. "beforeNavigate" raises BeforeNavigate2; while it runs
//   the tab's document is the page as the user left it, from one "frozen" request made when first asked.
// - Documents: uChromeDocument.h (one read per scan, one write batch per document, same site only).
// - Calls block on their connection's socket with the time-out and never run the event loop. Events that
//   arrive meanwhile, and every other event, are delivered from the event loop in arrival order, one at
//   a time, never while a call waits or another event is being delivered.
#pragma once

#include "uBrowserApi.h"
#include "uChromeDocument.h"
#include "uConnectionPoint.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBridgeConnection;
class TBridgeServer;
class QLocalSocket;

// A tab: a top-level browser.
class TChromeTab : public IWebBrowser2, public IConnectionPointContainer {
public:
    TChromeTab(std::shared_ptr<TChromeTabLink> link, WindowHandle window);

    bool get_HWND(WindowHandle& window) override;
    bool get_Document(UnknownPtr& document) override;
    HRESULT FindConnectionPoint(const Guid& iid, std::shared_ptr<IConnectionPoint>& point) override;

    WindowHandle Window() const { return window_; }
    const TChromeTabLink& Link() const { return *link_; }
    std::shared_ptr<TChromeTabLink> SharedLink() const { return link_; }
    bool Open() const { return link_->open; }
    bool Html() const { return link_->open && link_->state.html; }
    TConnectionPoint& Events() { return *events_; }

    // While set, the tab answers the page as the user left it (from one "frozen" request).
    void SetLeaving(bool leaving);
    // The late-document rate limit: whether a late document of the frame may be raised now.
    bool TakeLate(TFrameId frame, qint64 now);

private:
    std::shared_ptr<TChromeTabLink> link_;
    WindowHandle window_;
    std::shared_ptr<TConnectionPoint> events_ = std::make_shared<TConnectionPoint>(DIID_DWebBrowserEvents2);
    std::shared_ptr<TChromeOtherView> other_ = std::make_shared<TChromeOtherView>();
    bool leaving_ = false;
    bool frozenAsked_ = false;
    std::shared_ptr<TChromeDocument> frozen_;
    std::map<TFrameId, qint64> lastLate_;
};

// The open tabs of every connection, in registration order.
class TChromeShellWindows : public IShellWindows, public IConnectionPointContainer {
public:
    bool get_Count(std::int32_t& count) override;
    bool Item(std::int32_t index, UnknownPtr& item) override;
    HRESULT FindConnectionPoint(const Guid& iid, std::shared_ptr<IConnectionPoint>& point) override;

    std::vector<std::shared_ptr<TChromeTab>> items;
    std::shared_ptr<TConnectionPoint> events = std::make_shared<TConnectionPoint>(DIID_DShellWindowsEvents);
};

// What vorkey-cli and the status bar may want to know of a tab.
struct TChromeTabInfo {
    WindowHandle window = 0;
    int connection = 0; // the number of its connection, counted from 1 in the order they came
    std::int32_t tab = 0;
    std::string url;   // UTF-8
    std::string title; // UTF-8
    bool html = false;
};

class TChromeBrowser : public QObject, public IBrowserPlatform {
    Q_OBJECT
public:
    explicit TChromeBrowser(QObject* parent = nullptr);
    ~TChromeBrowser() override;

    // bridge::BridgeSocketFolder() + "/bridge".
    static QString DefaultSocketPath();
    // Listens at the socket path: makes its folder with mode 0700 (refusing one that is not this user's
    // private folder), removes a stale socket, listens owner-only. False with `why` on failure.
    bool Listen(const QString& socketPath, QString& why);
    QString SocketPath() const;
    // Connected browsers.
    int ConnectionCount() const;
    // Opens an http or https address (code-page bytes) in a new tab of the most recently focused
    // connected browser (else of the one connected last). False when none is connected, the address is
    // not http or https, or the browser refused.
    bool OpenUrl(const std::string& address);
    // For vorkey-cli's diagnosis: types values (code-page bytes) into the named inputs of a tab's page
    // as a user would, and with `submit` submits the form of the last one.
    bool Simulate(WindowHandle tab, const std::vector<std::pair<std::string, std::string>>& typing, bool submit);

    // How long a call waits for its reply (default 2000 ms).
    void SetCallTimeout(int milliseconds);
    int CallTimeout() const;
    // The clock of the late-document rate limit (milliseconds since the epoch).
    void SetClock(std::function<qint64()> msSinceEpoch);

    const TChromeCounters& Counters() const;
    // Why the last call failed.
    QString LastFailure() const;
    // A call is waiting for its reply.
    bool InCall() const;
    // The open tabs in registration order.
    std::vector<TChromeTabInfo> Tabs() const;
    // The browser of a tab's window (also of a closed tab), or none.
    std::shared_ptr<IWebBrowser2> BrowserOf(WindowHandle window) const;

    // IBrowserPlatform
    bool CreateShellWindows(std::shared_ptr<IShellWindows>& shellWindows) override;
    WindowHandle FindWindow(std::string_view className) override;
    WindowHandle GetNextWindow(WindowHandle window) override;
    WindowHandle FindChildWindow(WindowHandle parent, std::string_view className) override;

signals:
    void ConnectionsChanged(int count);

private:
    struct Link;
    struct Pending;

    void Accept(QLocalSocket* socket);
    void Arrived(const std::shared_ptr<Link>& link, const QJsonObject& message);
    void Lost(const std::shared_ptr<Link>& link);
    void ScheduleDelivery();
    void Deliver();
    void Handle(Pending& pending);
    void HandleLost(const std::shared_ptr<Link>& link);

    std::shared_ptr<TChromeTab> FindTab(const Link& link, std::int32_t tab) const;
    void OpenTab(Link& link, const TChromeTabState& state);
    void CloseTab(Link& link, std::int32_t tab);
    void UpdateTab(TChromeTab& tab, const TChromeTabState& state);
    void Focus(Link& link, const std::shared_ptr<TChromeTab>& tab);
    void RaiseDocumentComplete(const std::shared_ptr<TChromeTab>& tab, TFrameId frame, const std::string& url,
                               bool late);
    void RaiseBeforeNavigate(const std::shared_ptr<TChromeTab>& tab, TFrameId frame, const std::string& url);
    UnknownPtr FrameBrowser(const std::shared_ptr<TChromeTab>& tab, TFrameId frame) const;
    std::shared_ptr<TChromeTab> TabOfWindow(WindowHandle window) const;

    std::shared_ptr<TChromeContext> context_ = std::make_shared<TChromeContext>();
    std::function<qint64()> clock_;
    TBridgeServer* server_;
    std::vector<std::shared_ptr<Link>> links_;
    int linksMade_ = 0;
    std::shared_ptr<TChromeShellWindows> shell_ = std::make_shared<TChromeShellWindows>();
    // Open tabs' windows, front first.
    std::vector<WindowHandle> zOrder_;
    // Every tab ever made, by window (closed ones keep answering their handle).
    std::map<WindowHandle, std::weak_ptr<TChromeTab>> windows_;
    WindowHandle nextWindow_ = 0x40000;
    std::uint64_t focusSerial_ = 0;
    std::deque<Pending> queue_;
    bool deliveryScheduled_ = false;
    bool delivering_ = false;
};
