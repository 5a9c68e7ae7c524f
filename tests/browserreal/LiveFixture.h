// A fixture for tests that drive real headless Chromium with Vorkey's own extension and bridge: a page
// server on loopback (names under .test reach it through the browser's resolver rules), a browser
// session on a fresh profile, the real browser's provider listening on the session's socket, and the
// tracker over it with the fake main window. Waiting runs the event loop up to a deadline; nothing
// waits for time. A test whose Firefox() is true drives headless Firefox the same way instead, with the
// extension's Firefox variant installed as a temporary add-on (FirefoxSession.h).
//
// Skipped with the reason when the browser is not installed (scripts/install-deps installs both).
#pragma once

#include "FakeTrackerHost.h"
#include "FirefoxSession.h"
#include "PageServer.h"
#include "ProcessList.h"
#include "SessionFixture.h"
#include "uBrowser.h"
#include "uChromeBrowser.h"
#include "uDomain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

// Failure messages show texts and JSON as such.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QJsonObject& object, std::ostream* out) {
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray& array, std::ostream* out) {
    *out << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}
QT_END_NAMESPACE

// Deadlines: generous for a loaded machine (a Chromium start takes about a second on an idle one).
inline constexpr int LiveWaitMs = 30000;

// Runs the event loop until the condition holds; false when it still does not at the deadline.
inline bool PumpUntil(const std::function<bool()>& done, int maxMs = LiveWaitMs) {
    const QDeadlineTimer deadline(maxMs);
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// What the provider raises on each tab, seen by sinks of the test's own beside the tracker's: the
// addresses of the top page's completed documents, the frames' completed documents, and focus changes
// (CommandStateChange).
struct TabEvents {
    std::vector<std::string> topCompletes;
    int frameCompletes = 0;
    int commandStateChanges = 0;
};

class LiveBrowser : public SessionFixture {
protected:
    void SetUp() override {
        if (Firefox() && ::access(VORKEY_FIREFOX, X_OK) != 0)
            GTEST_SKIP() << VORKEY_FIREFOX " is not installed (scripts/install-deps installs firefox-esr)";
        if (!Firefox() && ::access(VORKEY_CHROMIUM, X_OK) != 0)
            GTEST_SKIP() << VORKEY_CHROMIUM " is not installed (scripts/install-deps installs Chromium)";
        SessionFixture::SetUp();
        ASSERT_TRUE(server_.IsListening());
    }
    void TearDown() override {
        tracker_.reset();
        if (session_)
            session_->Stop();
        if (firefox_)
            firefox_->Stop();
        QCoreApplication::removePostedEvents(&host_.receiver);
        SessionFixture::TearDown();
    }

    // "http://HOST:PORT/PATH" of the page server.
    QString Url(const QString& path, const QString& host) const { return server_.Url(path, host); }
    std::string UrlBytes(const QString& path, const QString& host) const { return Url(path, host).toStdString(); }

    // Stores a site under the domain key of the address, as a user who saved it from that page would.
    void StoreSite(const QString& address, const std::string& id, const std::string& pwd) {
        host_.AddSite(ExtractDomain(address.toStdString()), id, pwd);
    }

    TBrowserOptions LiveOptions() const {
        TBrowserOptions options = Options(VORKEY_CHROMIUM);
        options.extensionFolder = VORKEY_EXTENSION_DIR;
        options.bridgePath = QString::fromStdString(bridgePath_);
        options.browserArgs = {"--host-resolver-rules=MAP *.test 127.0.0.1"};
        options.url = startUrl_;
        return options;
    }

    // Whether the test drives Firefox instead of Chromium.
    virtual bool Firefox() const { return false; }

    // Prepares the session, listens (unless told not to) with the tracker on top, and starts the
    // browser; with the provider listening, waits for the extension's greeting.
    void StartBrowser(bool listen = true) {
        if (Firefox()) {
            firefox_ = std::make_unique<FirefoxSession>(VORKEY_FIREFOX, QString::fromStdString(bridgePath_),
                                                        VORKEY_FIREFOX_ADDON, startUrl_);
            if (listen) {
                ASSERT_NO_FATAL_FAILURE(Listen());
            }
            ASSERT_TRUE(firefox_->Start()) << firefox_->ErrorText().toStdString();
            if (listen) {
                ASSERT_TRUE(PumpUntil([&] { return chrome_.ConnectionCount() > 0 && !chrome_.Tabs().empty(); }))
                    << "the extension did not connect: " << BrowserOutput().toStdString();
            }
            return;
        }
        session_ = std::make_unique<TBrowserSession>(LiveOptions());
        ASSERT_TRUE(session_->Prepare()) << session_->ErrorText().toStdString();
        if (listen) {
            ASSERT_NO_FATAL_FAILURE(Listen());
        }
        ASSERT_TRUE(session_->Start()) << session_->ErrorText().toStdString();
        if (listen) {
            ASSERT_TRUE(PumpUntil([&] { return chrome_.ConnectionCount() > 0 && !chrome_.Tabs().empty(); }))
                << "the extension did not connect: " << session_->BrowserOutput().toStdString();
        }
    }

    // The provider listens on the session's socket; the test's sinks and the tracker attach to it.
    void Listen() { ListenOn(Firefox() ? firefox_->SocketPath() : session_->SocketPath()); }
    // The end of what the browser and its bridge wrote, for failure messages.
    QByteArray BrowserOutput() const { return Firefox() ? firefox_->BrowserOutput() : session_->BrowserOutput(); }
    void ListenOn(const QString& socket) {
        QString why;
        ASSERT_TRUE(chrome_.Listen(socket, why)) << why.toStdString();
        WatchTabs();
        tracker_ = std::make_unique<TFBrowser>(host_, chrome_);
    }

    // Opens the address in a new tab of the browser and waits until its top page has completed.
    WindowHandle Open(const QString& url) {
        const std::set<WindowHandle> before = Windows();
        if (!chrome_.OpenUrl(url.toStdString())) {
            ADD_FAILURE() << "the browser did not open " << url.toStdString() << ": "
                          << chrome_.LastFailure().toStdString();
            return 0;
        }
        WindowHandle window = 0;
        const bool loaded = PumpUntil([&] {
            for (const auto& [handle, events] : events_)
                if (!before.contains(handle))
                    window = handle;
            return window != 0 && Completed(window, url);
        });
        EXPECT_TRUE(loaded) << "the page did not complete: " << url.toStdString();
        return loaded ? window : 0;
    }

    // The top page of the tab completed with that address.
    bool Completed(WindowHandle window, const QString& url) const {
        const auto it = events_.find(window);
        if (it == events_.end())
            return false;
        for (const std::string& done : it->second.topCompletes)
            if (done == url.toStdString())
                return true;
        return false;
    }

    std::set<WindowHandle> Windows() const {
        std::set<WindowHandle> windows;
        for (const auto& entry : events_)
            windows.insert(entry.first);
        return windows;
    }
    bool TabOpen(WindowHandle window) const {
        for (const TChromeTabInfo& tab : chrome_.Tabs())
            if (tab.window == window)
                return true;
        return false;
    }

    WindowHandle CurrentWindow() const {
        WindowHandle window = 0;
        if (tracker_ && tracker_->CurrentBrowser)
            tracker_->CurrentBrowser->get_HWND(window);
        return window;
    }

    // The main window's Fill button, pressed: a fill scan of the current browser.
    void PressFill() {
        ASSERT_TRUE(host_.siteFound);
        tracker_->ScanBrowser(tracker_->CurrentBrowser, smFill);
    }

    // Types the value into the page's input named "cue", as a user would: the pages of these tests
    // listen to it and do what a user's click on one of their own buttons would make them do.
    bool Cue(WindowHandle window, const std::string& value) {
        return chrome_.Simulate(window, {{"cue", value}}, false);
    }

    // The first request with that method, path and host, waited for with the event loop running.
    std::optional<PageRequest> WaitForRequest(const QByteArray& method, const QByteArray& path, const QByteArray& host,
                                              int maxMs = LiveWaitMs) {
        std::optional<PageRequest> found;
        PumpUntil(
            [&] {
                found = server_.WaitForRequest(method, path, 0, host);
                return found.has_value();
            },
            maxMs);
        return found;
    }
    int CountRequests(const QByteArray& method, const QByteArray& path) const {
        int count = 0;
        for (const PageRequest& request : server_.Requests())
            if (request.method == method && request.path == path)
                ++count;
        return count;
    }

    PageServer server_;
    FakeTrackerHost host_;
    TChromeBrowser chrome_;
    std::unique_ptr<TFBrowser> tracker_;
    std::unique_ptr<TBrowserSession> session_;
    std::unique_ptr<FirefoxSession> firefox_;
    std::map<WindowHandle, TabEvents> events_;
    std::string bridgePath_ = VORKEY_BRIDGE_PATH;
    QString startUrl_ = QStringLiteral("about:blank");

private:
    // Every tab gets a sink of the test's own as it is registered, so no event of it goes unseen.
    void WatchTabs() {
        chrome_.CreateShellWindows(shell_);
        auto* shellSink = new TDShellWindowsEvents(&owner_);
        shellSink->WindowRegistered = [this](TSHDocVwEventsBaseSink*, std::int32_t) {
            std::int32_t count = 0;
            UnknownPtr item;
            if (!shell_->get_Count(count) || count <= 0 || !shell_->Item(count - 1, item))
                return true;
            const auto browser = QueryAs<IWebBrowser2>(item);
            WindowHandle window = 0;
            if (!browser || !browser->get_HWND(window))
                return true;
            events_[window];
            auto* sink = new TDWebBrowserEvents2(&owner_);
            sink->DocumentComplete = [this, window](TSHDocVwEventsBaseSink* sender, const UnknownPtr& pDisp,
                                                    const Variant& url) {
                if (pDisp == sender->Source())
                    events_[window].topCompletes.push_back(
                        std::holds_alternative<std::string>(url) ? std::get<std::string>(url) : std::string());
                else
                    ++events_[window].frameCompletes;
                return true;
            };
            sink->CommandStateChange = [this, window](TSHDocVwEventsBaseSink*, std::int32_t, bool) {
                ++events_[window].commandStateChanges;
                return true;
            };
            sink->Connect(browser);
            return true;
        };
        shellSink->Connect(shell_);
    }

    QObject owner_;
    std::shared_ptr<IShellWindows> shell_;
};

// The browsers the extension runs in, for the tests that run in each.
enum class BrowserKind { Chromium, Firefox };
inline std::string BrowserName(const testing::TestParamInfo<BrowserKind>& info) {
    return info.param == BrowserKind::Firefox ? "Firefox" : "Chromium";
}

// A live test run once in each browser.
class LiveInEach : public LiveBrowser, public testing::WithParamInterface<BrowserKind> {
protected:
    bool Firefox() const override { return GetParam() == BrowserKind::Firefox; }
};
