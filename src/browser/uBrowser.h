// The browser tracker: a hidden object that keeps the program connected to every open browser window.
// In automatic mode an event sink sits on the shell's window collection and on every browser; the
// tracker decides which browser is current, puts its page address into the main window, scans pages
// for login forms (detect, fill, capture) and captures the logins the user submits on sites that are
// not stored. In manual mode nothing is connected and the main window asks for the front browser's
// address on request.
//
// Every browser-side failure is swallowed: it counts as the absence of what was asked for. The only
// thing the user ever sees is the fixed text "Error to Connect Browser" when the open windows cannot be
// enumerated at start.
#pragma once

#include "SHDocVwEvents.h"
#include "uBrowserApi.h"
#include "uTrackerHost.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum TScanMode { smDetect = 0, smFill = 1, smCapture = 2 };

using BrowserPtr = std::shared_ptr<IWebBrowser2>;
using DocumentPtr = std::shared_ptr<IHTMLDocument2>;

class TFBrowser : public QObject {
    Q_OBJECT
public:
    // Runs FormCreate: attaches in automatic mode, only obtains the shell window collection in manual
    // mode. The host and the platform must outlive the tracker.
    TFBrowser(TrackerHost& host, IBrowserPlatform& platform, QObject* parent = nullptr);
    // Runs FormDestroy.
    ~TFBrowser() override;

    // ---- Components and fields ----
    TDShellWindowsEvents* dShellWindowsEvents;
    std::shared_ptr<IShellWindows> ShellWindows;
    // One sink per attached browser, in the order of attaching; exists only while attached.
    std::unique_ptr<std::vector<TDWebBrowserEvents2*>> SinkList;
    // Keeps the closed-window handling from running its update again while it runs.
    bool Busy = false;
    // The last detect scan found an ID field / a password field.
    bool IdFound = false;
    bool PwdFound = false;
    // The browser whose page the main window shows, or none.
    BrowserPtr CurrentBrowser;
    // The last login capture: the page's address, the ID and password typed, the page's title. The
    // main window clears them once it has shown them.
    std::string CapturedUrl;
    std::string CapturedId;
    std::string CapturedPwd;
    std::string CapturedTitle;

    // ---- Tracking ----
    // Attaches (automatic mode) or only obtains the shell window collection (manual mode); the main
    // window calls it again when the user switches to automatic mode.
    void FormCreate();
    // Detaches everything; the main window calls it when the user switches to manual mode.
    void FormDestroy();
    // The HTML-showing browser whose frame window is highest in z-order at or below the top-most
    // browser frame window, or none. False on a browser failure.
    bool FindTopBrowser(BrowserPtr& browser);
    void AttachBrowser(const BrowserPtr& browser);
    void DetachSink(TDWebBrowserEvents2* sink);
    // The browser shows an HTML page (not a folder or another kind of document).
    bool IsHtmlView(const BrowserPtr& browser);
    // The address to show for a browser: its page's address in automatic mode, the front browser's in
    // manual mode, the DefaultUrl setting when there is none.
    std::string GetBrowserUrl(const BrowserPtr& browser);
    void ShowCurrentUrl(const BrowserPtr& browser);
    // Manual mode: makes the browser of the front browser window current and answers its address, or
    // DefaultUrl.
    std::string GetFrontBrowserUrl();
    // The page title, or empty.
    std::string GetBrowserTitle(const BrowserPtr& browser);
    // The position in the shell window collection of the item with the browser's window handle, or -1.
    // False on a browser failure.
    bool IndexOfBrowser(const BrowserPtr& browser, std::int32_t& index);

    // ---- Event handlers (false: the event's handling failed) ----
    bool dShellWindowsEventsWindowRegistered(TSHDocVwEventsBaseSink* Sender, std::int32_t lCookie);
    bool dShellWindowsEventsWindowRevoked(TSHDocVwEventsBaseSink* Sender, std::int32_t lCookie);
    bool WebBEventCommandStateChange(TSHDocVwEventsBaseSink* Sender, std::int32_t Command, bool Enable);
    bool WebBEventDocumentComplete(TSHDocVwEventsBaseSink* Sender, const UnknownPtr& pDisp, const Variant& URL);
    bool WebBEventBeforeNavigate2(TSHDocVwEventsBaseSink* Sender, const UnknownPtr& pDisp, const Variant& URL,
                                  const Variant& Flags, const Variant& TargetFrameName, const Variant& PostData,
                                  const Variant& Headers, bool& Cancel);

    // ---- Page scan ----
    // Scans one browser's page and its frames; always ends with UpdateFillButton.
    void ScanBrowser(const BrowserPtr& browser, TScanMode mode);
    // The document's forms, then its frames, depth first. False when the document could not be opened
    // for the scan (its BeginScan failed); no document at all is nothing to scan, and true.
    bool ScanDocument(const DocumentPtr& document, TScanMode mode);
    // Applies the mode to every ID and password field of every login form of one document. False when a
    // browser failure ended it.
    bool ScanForms(const DocumentPtr& document, TScanMode mode);
    // The rules; none when the browser failed to answer.
    static std::optional<bool> IsLoginForm(const std::shared_ptr<IHTMLFormElement>& form);
    static std::optional<bool> IsIdField(const std::shared_ptr<IHTMLInputElement>& element);
    static std::optional<bool> IsPasswordField(const std::shared_ptr<IHTMLInputElement>& element);
    // After a detect scan of a stored site's page that found both fields: enable Fill and, unless the
    // site says otherwise, pop the main window up. A site with neither ID nor password changes nothing.
    void UpdateFillButton();

private:
    BrowserPtr SinkBrowser(TSHDocVwEventsBaseSink* sink) const;
    void ScanFrames(const DocumentPtr& document, TScanMode mode);
    bool ApplyMode(const std::shared_ptr<IHTMLInputElement>& element, TScanMode mode);
    // AutoFill turns a detect scan into a fill now: it is on, and the shown site has something to fill
    // while the program is not locked.
    bool AutoFillNow() const;

    TrackerHost& host_;
    IBrowserPlatform& platform_;
};
