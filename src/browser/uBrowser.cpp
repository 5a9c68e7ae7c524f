#include "uBrowser.h"

#include <QCoreApplication>

TFBrowser::TFBrowser(TrackerHost& host, IBrowserPlatform& platform, QObject* parent)
    : QObject(parent), dShellWindowsEvents(new TDShellWindowsEvents(this)), host_(host), platform_(platform) {
    setObjectName(QStringLiteral("FBrowser"));
    dShellWindowsEvents->setObjectName(QStringLiteral("dShellWindowsEvents"));
    dShellWindowsEvents->WindowRegistered = [this](TSHDocVwEventsBaseSink* sender, std::int32_t cookie) {
        return dShellWindowsEventsWindowRegistered(sender, cookie);
    };
    dShellWindowsEvents->WindowRevoked = [this](TSHDocVwEventsBaseSink* sender, std::int32_t cookie) {
        return dShellWindowsEventsWindowRevoked(sender, cookie);
    };
    FormCreate();
}

TFBrowser::~TFBrowser() {
    FormDestroy();
}

BrowserPtr TFBrowser::SinkBrowser(TSHDocVwEventsBaseSink* sink) const {
    return sink != nullptr ? QueryAs<IWebBrowser2>(sink->Source()) : nullptr;
}

// ---- Attach and detach ----

void TFBrowser::FormCreate() {
    // Attaching anew while attached would leave the old sinks connected beside the new ones.
    if (SinkList)
        FormDestroy();

    ShellWindows = nullptr;
    if (!platform_.CreateShellWindows(ShellWindows) || !ShellWindows) {
        ShellWindows = nullptr;
        return;
    }
    if (!host_.Settings().Automatic)
        return;
    if (!dShellWindowsEvents->Connect(ShellWindows))
        return;
    SinkList = std::make_unique<std::vector<TDWebBrowserEvents2*>>();

    bool failed = false;
    std::int32_t count = 0;
    if (!ShellWindows->get_Count(count))
        failed = true;
    for (std::int32_t i = 0; i < count && !failed; ++i) {
        UnknownPtr item;
        if (!ShellWindows->Item(i, item)) {
            failed = true;
            break;
        }
        if (!item)
            continue;
        BrowserPtr browser = QueryAs<IWebBrowser2>(item);
        if (!browser) {
            failed = true;
            break;
        }
        AttachBrowser(browser);
    }
    if (failed) {
        host_.ShowPlainMessage("Error to Connect Browser");
        host_.TerminateApplication();
        // The message box runs events; the user may have switched to manual mode meanwhile.
        if (!SinkList)
            return;
    }

    BrowserPtr top;
    if (!FindTopBrowser(top))
        return;
    CurrentBrowser = top;
    ShowCurrentUrl(CurrentBrowser);
    ScanBrowser(CurrentBrowser, smDetect);
    Busy = false;
}

void TFBrowser::FormDestroy() {
    if (SinkList) {
        // Detach from a copy: nothing may reach the list while it is taken apart.
        std::unique_ptr<std::vector<TDWebBrowserEvents2*>> sinks = std::move(SinkList);
        for (TDWebBrowserEvents2* sink : *sinks)
            DetachSink(sink);
    }
    dShellWindowsEvents->Disconnect();
}

void TFBrowser::AttachBrowser(const BrowserPtr& browser) {
    if (!browser || !SinkList)
        return;
    auto* sink = new TDWebBrowserEvents2(this);
    sink->CommandStateChange = [this](TSHDocVwEventsBaseSink* sender, std::int32_t command, bool enable) {
        return WebBEventCommandStateChange(sender, command, enable);
    };
    sink->DocumentComplete = [this](TSHDocVwEventsBaseSink* sender, const UnknownPtr& pDisp, const Variant& url) {
        return WebBEventDocumentComplete(sender, pDisp, url);
    };
    sink->BeforeNavigate2 = [this](TSHDocVwEventsBaseSink* sender, const UnknownPtr& pDisp, const Variant& url,
                                   const Variant& flags, const Variant& target, const Variant& postData,
                                   const Variant& headers, bool& cancel) {
        return WebBEventBeforeNavigate2(sender, pDisp, url, flags, target, postData, headers, cancel);
    };
    if (!sink->Connect(browser)) {
        delete sink;
        return;
    }
    SinkList->push_back(sink);
}

void TFBrowser::DetachSink(TDWebBrowserEvents2* sink) {
    if (sink == nullptr)
        return;
    sink->Disconnect();
    // The sink may be the one whose event is being handled further up the stack.
    sink->deleteLater();
}

// ---- Browsers and windows ----

bool TFBrowser::FindTopBrowser(BrowserPtr& browser) {
    browser = nullptr;
    for (WindowHandle window = platform_.FindWindow(BrowserFrameClass); window != 0;
         window = platform_.GetNextWindow(window)) {
        std::int32_t count = 0;
        if (!ShellWindows || !ShellWindows->get_Count(count))
            return false;
        for (std::int32_t i = 0; i < count; ++i) {
            UnknownPtr item;
            if (!ShellWindows->Item(i, item))
                return false;
            if (!item)
                continue;
            BrowserPtr candidate = QueryAs<IWebBrowser2>(item);
            if (!candidate)
                return false;
            if (!IsHtmlView(candidate))
                continue;
            WindowHandle handle = 0;
            if (!candidate->get_HWND(handle))
                return false;
            if (handle == window) {
                browser = candidate;
                return true;
            }
        }
    }
    return true;
}

bool TFBrowser::IsHtmlView(const BrowserPtr& browser) {
    WindowHandle frame = 0;
    if (!browser || !browser->get_HWND(frame) || frame == 0)
        return false;
    WindowHandle view = platform_.FindChildWindow(frame, DocObjectViewClass);
    return view != 0 && platform_.FindChildWindow(view, HtmlViewClass) != 0;
}

std::string TFBrowser::GetBrowserUrl(const BrowserPtr& browser) {
    std::string answer = host_.Settings().DefaultUrl;
    if (!host_.Settings().Automatic)
        return GetFrontBrowserUrl();
    UnknownPtr object;
    if (browser && browser->get_Document(object))
        if (DocumentPtr document = QueryAs<IHTMLDocument2>(object)) {
            std::string url;
            if (document->get_URL(url))
                answer = url;
        }
    return answer;
}

void TFBrowser::ShowCurrentUrl(const BrowserPtr& browser) {
    host_.SetCurrentUrl(GetBrowserUrl(browser));
}

std::string TFBrowser::GetFrontBrowserUrl() {
    std::string answer = host_.Settings().DefaultUrl;
    std::int32_t count = 0;
    if (!ShellWindows || !ShellWindows->get_Count(count))
        return answer;
    for (std::int32_t i = 0; i < count; ++i) {
        WindowHandle front = platform_.FindWindow(BrowserFrameClass);
        if (front == 0)
            break;
        UnknownPtr item;
        if (!ShellWindows->Item(i, item))
            continue;
        BrowserPtr browser = QueryAs<IWebBrowser2>(item);
        WindowHandle handle = 0;
        if (!browser || !browser->get_HWND(handle) || handle != front)
            continue;
        // Several items may share the window; the last one stays current.
        CurrentBrowser = browser;
        UnknownPtr object;
        std::string url;
        if (!browser->get_Document(object))
            continue;
        DocumentPtr document = QueryAs<IHTMLDocument2>(object);
        if (document && document->get_URL(url))
            answer = url;
    }
    return answer;
}

std::string TFBrowser::GetBrowserTitle(const BrowserPtr& browser) {
    UnknownPtr object;
    std::string title;
    if (!browser || !browser->get_Document(object))
        return {};
    DocumentPtr document = QueryAs<IHTMLDocument2>(object);
    if (!document || !document->get_title(title))
        return {};
    return title;
}

bool TFBrowser::IndexOfBrowser(const BrowserPtr& browser, std::int32_t& index) {
    index = -1;
    WindowHandle mine = 0;
    std::int32_t count = 0;
    if (!browser || !browser->get_HWND(mine) || !ShellWindows || !ShellWindows->get_Count(count))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        UnknownPtr item;
        if (!ShellWindows->Item(i, item))
            return false;
        if (!item)
            continue;
        BrowserPtr candidate = QueryAs<IWebBrowser2>(item);
        WindowHandle handle = 0;
        if (!candidate || !candidate->get_HWND(handle))
            return false;
        if (handle == mine) {
            index = i;
            return true;
        }
    }
    return true;
}

// ---- Events ----

bool TFBrowser::dShellWindowsEventsWindowRegistered(TSHDocVwEventsBaseSink*, std::int32_t) {
    std::int32_t count = 0;
    UnknownPtr item;
    if (!ShellWindows || !ShellWindows->get_Count(count) || !ShellWindows->Item(count - 1, item))
        return false;
    BrowserPtr browser = QueryAs<IWebBrowser2>(item);
    if (item && !browser)
        return false;
    // The new window becomes current with its first completed document.
    AttachBrowser(browser);
    return true;
}

bool TFBrowser::dShellWindowsEventsWindowRevoked(TSHDocVwEventsBaseSink*, std::int32_t) {
    if (SinkList) {
        for (std::size_t i = SinkList->size(); i-- > 0;) {
            if (!SinkList || i >= SinkList->size())
                continue;
            TDWebBrowserEvents2* sink = (*SinkList)[i];
            BrowserPtr browser = SinkBrowser(sink);
            if (!browser)
                continue;
            std::int32_t index = -1;
            // A closed browser still answers its window handle, which is no longer in the collection.
            if (!IndexOfBrowser(browser, index))
                return false;
            // Events handled during that call may have changed the list.
            if (index != -1 || !SinkList || i >= SinkList->size() || (*SinkList)[i] != sink)
                continue;
            DetachSink(sink);
            SinkList->erase(SinkList->begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // A nested run returns here without touching Busy: clearing it would let the next nested run do the
    // update in the middle of the outer run's own. The outer run clears it when it ends.
    if (Busy)
        return true; // an outer run of this handling does the update
    // Busy is cleared on every way out, a failure included, so a failed update cannot block later ones.
    struct BusyGuard {
        bool& flag;
        explicit BusyGuard(bool& f) : flag(f) { flag = true; }
        ~BusyGuard() { flag = false; }
    } guard(Busy);
    BrowserPtr top;
    if (!FindTopBrowser(top))
        return false;
    CurrentBrowser = top;
    ShowCurrentUrl(CurrentBrowser);
    ScanBrowser(CurrentBrowser, smDetect);
    return true;
}

bool TFBrowser::WebBEventCommandStateChange(TSHDocVwEventsBaseSink* Sender, std::int32_t, bool) {
    BrowserPtr browser = SinkBrowser(Sender);
    if (browser && !IsHtmlView(browser))
        return true;
    BrowserPtr top;
    if (!FindTopBrowser(top) || top != browser)
        return true;
    if (CurrentBrowser == browser)
        return true;
    CurrentBrowser = browser;
    ShowCurrentUrl(CurrentBrowser);
    if (host_.SiteFound())
        ScanBrowser(CurrentBrowser, smDetect);
    return true;
}

bool TFBrowser::WebBEventDocumentComplete(TSHDocVwEventsBaseSink* Sender, const UnknownPtr& pDisp, const Variant&) {
    BrowserPtr browser = SinkBrowser(Sender);
    if (!browser || !IsHtmlView(browser)) {
        host_.SetFillEnabled(false);
        return true;
    }
    CurrentBrowser = browser;
    ShowCurrentUrl(CurrentBrowser);
    if (host_.SiteFound()) {
        IdFound = false;
        PwdFound = false;
        // pDisp is the page or the frame that completed; only that part is scanned.
        ScanBrowser(QueryAs<IWebBrowser2>(pDisp), smDetect);
        UpdateFillButton();
    }
    return true;
}

bool TFBrowser::WebBEventBeforeNavigate2(TSHDocVwEventsBaseSink* Sender, const UnknownPtr&, const Variant&,
                                         const Variant&, const Variant&, const Variant&, const Variant&, bool&) {
    host_.SetFillEnabled(false);

    // Capture only on a page that is not a stored site, with no editor open and capturing switched on.
    if (host_.SiteFound() || host_.SiteEditorOpen() || !host_.Settings().Login)
        return true;
    // The top-level browser, also when a frame inside it navigates.
    BrowserPtr browser = SinkBrowser(Sender);
    if (!IsHtmlView(browser))
        return true;
    // While the event runs, the browser answers the page being left (possibly a frozen copy of it).
    UnknownPtr object;
    if (!browser->get_Document(object))
        return true;
    DocumentPtr document = QueryAs<IHTMLDocument2>(object);
    if (!document)
        return true;
    std::string text;
    if (!document->get_URL(text))
        return true;
    CapturedUrl = text;
    if (!document->get_title(text))
        return true;
    CapturedTitle = text;
    ScanBrowser(browser, smCapture);

    // Posted, so the editor opens from the main window's event loop after the browser's call returned.
    if (QObject* receiver = host_.LoginCapturedReceiver())
        QCoreApplication::postEvent(receiver, new QEvent(LoginCapturedEvent));
    return true;
}
