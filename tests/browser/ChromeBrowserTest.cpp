// The tracker, the scan and the capture on the real browser's provider, with a fake extension on the
// other end of the bridge socket.
#include "ChromeRig.h"
#include "SHDocVwEvents.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using namespace fake;

// The stored site's address, used both for the stored entry and for tab 1's address and its top
// document.
const char* const SiteUrl = "http://www.site.com/login";

// The tracker's view of the stored site in tab 1: a top page and its frames, as the test builds them.
struct SiteRig : ChromeRig {
    // The site is stored with alice/secret and one fake extension is connected before any tab is
    // announced, so tests pick the documents before the tracker sees the tab.
    SiteRig() {
        host.AddSite(SiteUrl, "alice", "secret");
        Connect();
    }
    // Tab 1 (in front) shows the documents; the tracker starts on it.
    TFBrowser& StartOn(const std::vector<QJsonObject>& docs) {
        // The documents are set before the hello, so the scan that starts with the tracker already
        // finds them. The requests are cleared afterwards, so a test counts only the ones its own
        // steps cause.
        for (const QJsonObject& doc : docs)
            Ext().SetDoc(1, doc);
        Send(Hello({Tab(1, SiteUrl, "Login")}, 1));
        TFBrowser& t = Start();
        Ext().ClearRequests();
        return t;
    }
};

TEST(ChromeProvider, HelloRegistersTheTabsAndTheTrackerShowsTheFrontTab) {
    // Both orders of starting the tracker and receiving the hello must end in the same state: tab
    // 2, named as the front tab in the hello, is current.
    for (bool trackerFirst : {true, false}) {
        SCOPED_TRACE(trackerFirst ? "tracker attached before hello" : "tracker started after hello");
        ChromeRig rig;
        ASSERT_TRUE(rig.listening) << rig.why.toStdString();
        rig.Connect();
        if (trackerFirst)
            rig.Start();
        rig.Send(Hello({Tab(1, "http://a.example/", "A"), Tab(2, "http://b.example/", "B"),
                        Tab(3, "chrome://settings/", "Settings", false)},
                       2));
        TFBrowser& t = trackerFirst ? *rig.tracker : rig.Start();

        EXPECT_EQ(rig.host.currentUrl, "http://b.example/");
        EXPECT_EQ(t.CurrentBrowser, rig.BrowserOfTab(2));
        // One event sink per announced tab, the settings tab included.
        EXPECT_EQ(rig.Sinks(), 3);
        std::int32_t count = 0;
        ASSERT_TRUE(t.ShellWindows->get_Count(count));
        EXPECT_EQ(count, 3);

        // Registration order in the collection; the front tab first in z-order, the rest behind it.
        const std::vector<TChromeTabInfo> tabs = rig.provider.Tabs();
        ASSERT_EQ(tabs.size(), 3u);
        EXPECT_EQ(tabs[0].tab, 1);
        EXPECT_EQ(tabs[2].tab, 3);
        EXPECT_NE(tabs[0].window, tabs[1].window);
        EXPECT_NE(tabs[1].window, tabs[2].window);
        // Worked z-order: the front tab 2 is found first, and GetNextWindow then walks 2, 1, 3 and
        // ends with 0.
        EXPECT_EQ(rig.provider.FindWindow(BrowserFrameClass), tabs[1].window);
        EXPECT_EQ(rig.provider.GetNextWindow(tabs[1].window), tabs[0].window);
        EXPECT_EQ(rig.provider.GetNextWindow(tabs[0].window), tabs[2].window);
        EXPECT_EQ(rig.provider.GetNextWindow(tabs[2].window), 0u);
        EXPECT_EQ(rig.provider.FindWindow("Notepad"), 0u);

        // Tabs with our content script show HTML; the browser's own page does not.
        EXPECT_TRUE(t.IsHtmlView(rig.BrowserOfTab(1)));
        EXPECT_TRUE(t.IsHtmlView(rig.BrowserOfTab(2)));
        EXPECT_FALSE(t.IsHtmlView(rig.BrowserOfTab(3)));
        UnknownPtr settings;
        ASSERT_TRUE(rig.BrowserOfTab(3)->get_Document(settings));
        EXPECT_NE(settings, nullptr);
        // The browser's own page answers a document, but not one that can be queried as an HTML
        // document, which is why IsHtmlView is false for tab 3.
        EXPECT_EQ(QueryAs<IHTMLDocument2>(settings), nullptr);
        EXPECT_EQ(rig.DocumentOf(1) != nullptr, true);
    }
}

TEST(ChromeProvider, WindowHandlesAreUniqueAcrossConnections) {
    // Two connections both announce a tab numbered 1. The tabs stay apart by connection number (1
    // and 2) and get different windows, and the later hello's front tab is the one FindWindow
    // returns. connectionSignals records the connection count after each change.
    ChromeRig rig;
    rig.Connect();
    rig.Connect();
    rig.Send(Hello({Tab(1, "http://a.example/")}, 1), 0);
    rig.Send(Hello({Tab(1, "http://b.example/")}, 1), 1);
    const std::vector<TChromeTabInfo> tabs = rig.provider.Tabs();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].connection, 1);
    EXPECT_EQ(tabs[1].connection, 2);
    EXPECT_NE(tabs[0].window, tabs[1].window);
    EXPECT_EQ(rig.provider.FindWindow(BrowserFrameClass), tabs[1].window);
    EXPECT_EQ(rig.provider.ConnectionCount(), 2);
    EXPECT_EQ(rig.connectionSignals, (std::vector<int>{1, 2}));
}

TEST(ChromeProvider, AnotherHelloOnTheSameConnectionKeepsKnownTabsAndRevokesMissingOnes) {
    ChromeRig rig;
    rig.Connect();
    rig.Send(Hello({Tab(1, "http://a.example/"), Tab(2, "http://b.example/")}, 1));
    rig.Start();
    const WindowHandle kept = rig.WindowOf(2);
    // Tab 2 is in both hellos, so it keeps its window and takes the new address. Tab 1 is missing
    // from the second one and is dropped with its sink, and tab 3, named as front, becomes the
    // shown page.
    rig.Send(Hello({Tab(2, "http://b.example/next", "B2"), Tab(3, "http://c.example/")}, 3));
    const std::vector<TChromeTabInfo> tabs = rig.provider.Tabs();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].window, kept);
    EXPECT_EQ(tabs[0].url, "http://b.example/next");
    EXPECT_EQ(tabs[1].tab, 3);
    EXPECT_EQ(rig.Sinks(), 2);
    EXPECT_EQ(rig.host.currentUrl, "http://c.example/");
}

TEST(ChromeProvider, FocusMakesATabCurrent) {
    ChromeRig rig;
    rig.Connect();
    rig.Send(Hello({Tab(1, "http://a.example/"), Tab(2, "http://b.example/")}, 1));
    TFBrowser& t = rig.Start();
    ASSERT_EQ(t.CurrentBrowser, rig.BrowserOfTab(1));

    const struct {
        int focus;
        int current;
        const char* url;
    } steps[] = {
        {2, 2, "http://b.example/"},
        {1, 1, "http://a.example/"},
        {7, 1, "http://a.example/"}, // a tab the provider does not know changes nothing
    };
    // Each focus moves the current browser, the shown address and the front window together. The
    // last step names a tab the provider never heard of and must leave all three on tab 1.
    for (const auto& step : steps) {
        rig.Send(Focus(step.focus));
        EXPECT_EQ(t.CurrentBrowser, rig.BrowserOfTab(step.current)) << step.focus;
        EXPECT_EQ(rig.host.currentUrl, step.url) << step.focus;
        EXPECT_EQ(rig.provider.FindWindow(BrowserFrameClass), rig.WindowOf(step.current)) << step.focus;
    }
}

TEST(ChromeProvider, DocumentCompleteReadsEachDocumentOnceAndEnablesFill) {
    const QJsonObject plain = Form({Element("text", "q")});
    struct Case {
        const char* label;
        std::vector<QJsonObject> docs;
        int frame; // the frame that completed
        std::vector<int> reads;
        bool fillEnabled;
    };
    // A completed frame is read together with every frame below it, once each, and the login form
    // may be in any of them. login.site.com counts as the site. When the completed frame is 5,
    // frame 0 above it is not read.
    const Case cases[] = {
        {"the top page holds the login form",
         {Doc(0, SiteUrl, {LoginForm()}, {5}), Doc(5, "http://www.site.com/ad", {plain})},
         0,
         {0, 5},
         true},
        {"a same-site frame holds it",
         {Doc(0, SiteUrl, {plain}, {5}), Doc(5, "http://www.site.com/frame", {LoginForm()})},
         0,
         {0, 5},
         true},
        {"a frame of a frame holds it",
         {Doc(0, SiteUrl, {plain}, {5}), Doc(5, "http://www.site.com/a", {}, {6}),
          Doc(6, "https://login.site.com/b", {LoginForm()})},
         0,
         {0, 5, 6},
         true},
        {"only the frame that completed is read",
         {Doc(0, SiteUrl, {plain}, {5}), Doc(5, "http://www.site.com/frame", {LoginForm()})},
         5,
         {5},
         true},
        {"no login form anywhere",
         {Doc(0, SiteUrl, {plain}, {5}), Doc(5, "http://www.site.com/frame", {plain})},
         0,
         {0, 5},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SiteRig rig;
        rig.StartOn(c.docs);
        // Reset after StartOn, whose own scan may already have enabled Fill and popped up the
        // window.
        rig.host.fillEnabled = false;
        rig.host.popUps = 0;
        // The completed frame's address comes from the fake extension's own copy of that document.
        const QString url = rig.Ext().Doc(1, c.frame).value("url").toString();
        ASSERT_TRUE(rig.Send(DocumentComplete(Tab(1, SiteUrl, "Login"), c.frame, url)));
        // Nothing but one read per document: the address and title came from the tab's state.
        EXPECT_EQ(rig.Ext().Requests().size(), c.reads.size());
        EXPECT_EQ(FramesOf(rig.Ext().Requests("read")), c.reads);
        EXPECT_EQ(rig.host.fillEnabled, c.fillEnabled);
        EXPECT_EQ(rig.host.popUps > 0, c.fillEnabled);
        EXPECT_EQ(rig.host.currentUrl, SiteUrl);
    }
}

TEST(ChromeProvider, FillSendsOneWriteBatchPerDocumentInUtf8) {
    SiteRig rig;
    const std::string id = Page("홍길동"), pwd = Page("pw-비밀");
    // The constructor's alice entry is removed, so the only stored entry is the one with non-ASCII
    // ID and password.
    rig.host.state.SiteTable.Clear();
    rig.host.AddSite(SiteUrl, id, pwd);
    // The top page has a search form first and the login form second, so its writes target form 1,
    // while the frame's only form is form 0.
    TFBrowser& t = rig.StartOn({Doc(0, SiteUrl, {Form({Element("text", "q")}), LoginForm()}, {5}),
                                Doc(5, "http://www.site.com/frame", {LoginForm()})});
    ASSERT_EQ(rig.host.siteId, id);

    t.ScanBrowser(t.CurrentBrowser, smFill);
    EXPECT_EQ(FramesOf(rig.Ext().Requests("read")), (std::vector<int>{0, 5}));
    const std::vector<QJsonObject> writes = rig.Ext().Requests("write");
    // The frame's scan ends first, then the top page's.
    ASSERT_EQ(FramesOf(writes), (std::vector<int>{5, 0}));
    const struct {
        int form;
        const char* document;
    } expected[] = {{0, "doc-5-http://www.site.com/frame"}, {1, "doc-0-http://www.site.com/login"}};
    // Each write names its document as doc-<frame>-<url> and carries the ID into element 0 and the
    // password into element 1, sent as UTF-8 text that decodes to the stored strings.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].value("tab").toInt(), 1);
        EXPECT_EQ(writes[i].value("document").toString(), expected[i].document);
        const QJsonArray batch = writes[i].value("writes").toArray();
        ASSERT_EQ(batch.size(), 2);
        EXPECT_EQ(batch[0].toObject().value("form").toInt(), expected[i].form);
        EXPECT_EQ(batch[0].toObject().value("element").toInt(), 0);
        EXPECT_EQ(batch[0].toObject().value("value").toString(), QString("홍길동"));
        EXPECT_EQ(batch[1].toObject().value("form").toInt(), expected[i].form);
        EXPECT_EQ(batch[1].toObject().value("element").toInt(), 1);
        EXPECT_EQ(batch[1].toObject().value("value").toString(), QString("pw-비밀"));
    }

    // What landed reads back as the stored bytes.
    t.ScanBrowser(t.CurrentBrowser, smCapture);
    EXPECT_EQ(t.CapturedId, id);
    EXPECT_EQ(t.CapturedPwd, pwd);
}

TEST(ChromeProvider, AnotherSitesFrameIsNeverReadNorWritten) {
    struct Case {
        const char* label;
        const char* url;
        const char* origin; // empty: the address's own
        bool readable;
    };
    // Frame 7 holds mallory/stolen. It may be read only when its origin is the site's own: another
    // site's address, an opaque "null" origin and a blank or data: frame made elsewhere are all
    // refused, while a blank frame the site made and another host of the site are read.
    const Case cases[] = {
        {"another site's frame", "http://evil.example.net/frame", "", false},
        {"a sandboxed frame of the same site", "http://www.site.com/frame", "null", false},
        {"an about:blank frame another site made", "about:blank", "http://evil.example.net", false},
        {"a data: frame", "data:text/html,<form>", "null", false},
        {"an about:blank frame the site made", "about:blank", "http://www.site.com", true},
        {"a frame of another host of the site", "https://login.site.com/frame", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SiteRig rig;
        TFBrowser& t = rig.StartOn({Doc(0, SiteUrl, {Form({Element("text", "q", "news")})}, {7}),
                                    Doc(7, c.url, {LoginForm("mallory", "stolen")}, {}, "Frame", c.origin)});
        // The frame is skipped whichever frame reports completion, the top page or the frame
        // itself.
        for (int completed : {0, 7}) {
            rig.host.fillEnabled = false;
            rig.Send(DocumentComplete(Tab(1, SiteUrl, "Login"), completed, c.url));
            EXPECT_EQ(rig.host.fillEnabled, c.readable) << "completed frame " << completed;
        }
        t.ScanBrowser(t.CurrentBrowser, smFill);
        EXPECT_EQ(rig.Ext().Requests("write").size(), c.readable ? 1u : 0u);
        EXPECT_EQ(rig.Ext().Doc(1, 7).value("forms")[0]["elements"][0]["value"].toString(),
                  c.readable ? "alice" : "mallory");

        // The frame is reset because the Fill above may have written alice into it.
        rig.Ext().SetDoc(1, Doc(7, c.url, {LoginForm("mallory", "stolen")}, {}, "Frame", c.origin));
        // Cleared so that values from earlier scans cannot pass for what this capture read.
        t.CapturedId.clear();
        t.CapturedPwd.clear();
        t.ScanBrowser(t.CurrentBrowser, smCapture);
        EXPECT_EQ(t.CapturedId, c.readable ? "mallory" : "");
        EXPECT_EQ(t.CapturedPwd, c.readable ? "stolen" : "");
    }
}

TEST(ChromeProvider, ATopPageWithAnOpaqueOriginIsNotRead) {
    SiteRig rig;
    // The top page itself has an opaque origin, so nothing is read or written even though its
    // address matches the stored site.
    TFBrowser& t = rig.StartOn({Doc(0, SiteUrl, {LoginForm("typed", "typed")}, {}, "Login", "null")});
    rig.host.fillEnabled = false;
    rig.Send(DocumentComplete(Tab(1, SiteUrl, "Login"), 0, SiteUrl));
    EXPECT_FALSE(rig.host.fillEnabled);
    t.ScanBrowser(t.CurrentBrowser, smFill);
    t.ScanBrowser(t.CurrentBrowser, smCapture);
    EXPECT_TRUE(rig.Ext().Requests("write").empty());
    EXPECT_EQ(t.CapturedId, "");
    // The address shown comes from the tab, not from the page.
    EXPECT_EQ(rig.host.currentUrl, SiteUrl);
}

TEST(ChromeProvider, SingleLineInputTypesCountAsText) {
    struct Case {
        const char* label;
        std::vector<QJsonObject> elements;
        bool fillEnabled;
    };
    // email and tel count as the ID field beside a password. Three single-line fields before the
    // password make no login form, and the type comparison is case-sensitive, so TEXT is not text.
    const Case cases[] = {
        {"an e-mail field is an ID field", {Element("email", "user_email"), Element("password", "passwd")}, true},
        {"so is a tel field", {Element("tel", "login_phone"), Element("password", "pin")}, true},
        {"three single-line fields make no login form",
         {Element("email", "mail"), Element("tel", "phone"), Element("search", "nick"), Element("password", "pw")},
         false},
        {"a type in capitals is not text", {Element("TEXT", "userid"), Element("password", "passwd")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SiteRig rig;
        rig.StartOn({Doc(0, SiteUrl, {Form(c.elements)})});
        rig.host.fillEnabled = false;
        rig.Send(DocumentComplete(Tab(1, SiteUrl, "Login"), 0, SiteUrl));
        EXPECT_EQ(rig.host.fillEnabled, c.fillEnabled);
    }
}

TEST(ChromeProvider, TheCaptureReadsTheFrozenCopyOfThePageBeingLeft) {
    const char* const shop = "http://shop.example.net/login";
    for (int navigating : {0, 4}) {
        SCOPED_TRACE(navigating == 0 ? "the page navigates" : "a frame navigates");
        ChromeRig rig;
        rig.Connect();
        // A read now would find the page already emptied; only the copy holds what was typed.
        rig.Ext().SetDoc(1, Doc(0, shop, {LoginForm()}, {}, "Shop login"));
        // Frames 4 and 6 hang off the top page. Frame 6 belongs to another site and holds eve/x,
        // and must not reach the captured values.
        QJsonArray frozen{Doc(0, shop, {LoginForm("bob", "비밀1")}, {4, 6}, "Shop login"),
                          Doc(4, "http://shop.example.net/promo", {Form({Element("text", "q", "shoes")})}),
                          Doc(6, "http://evil.example.org/", {LoginForm("eve", "x")})};
        rig.Ext().SetFrozen(1, frozen);
        rig.Send(Hello({Tab(1, shop, "Shop login")}, 1));
        TFBrowser& t = rig.Start();
        rig.Ext().ClearRequests();

        // Whether the top page (0) or frame 4 navigates, the capture covers the whole page as it
        // was left.
        rig.Send(BeforeNavigate(1, navigating, "http://shop.example.net/welcome"));
        // The capture message is posted, so it reaches the receiver only once posted events are
        // delivered.
        QCoreApplication::sendPostedEvents(&rig.host.receiver);
        EXPECT_EQ(rig.host.receiver.received, 1);
        EXPECT_EQ(t.CapturedUrl, shop);
        EXPECT_EQ(t.CapturedTitle, "Shop login");
        // The other site's frame comes last in the walk but is not read.
        EXPECT_EQ(t.CapturedId, "bob");
        EXPECT_EQ(t.CapturedPwd, Page("비밀1"));
        // One frozen request for the whole capture, no read.
        EXPECT_EQ(rig.Ext().Requests("frozen").size(), 1u);
        EXPECT_TRUE(rig.Ext().Requests("read").empty());
        EXPECT_EQ(rig.Ext().Requests().size(), 1u);

        // Once the event is over the tab answers its live page again.
        rig.Ext().ClearRequests();
        // Outside the navigation event, reads go to the live page again, which has an empty form.
        t.ScanBrowser(t.CurrentBrowser, smCapture);
        EXPECT_EQ(FramesOf(rig.Ext().Requests("read")), (std::vector<int>{0}));
        EXPECT_EQ(t.CapturedId, "");
    }
}

TEST(ChromeProvider, APeerThatNeverAnswersFailsTheScanWithinTheTimeOut) {
    SiteRig rig;
    TFBrowser& t = rig.StartOn({Doc(0, SiteUrl, {LoginForm()})});
    // The call times out after 150 ms. The 3000 ms bound below checks that the scan gave up on the
    // timeout rather than waiting for a reply.
    rig.provider.SetCallTimeout(150);
    // The reply that comes too late is of a page without a login form.
    rig.Ext().SetDoc(1, Doc(0, SiteUrl, {Form({Element("text", "q")})}));
    rig.Ext().SetMode(FakeExtension::Mode::Hold);
    rig.host.fillEnabled = false;
    const std::uint64_t failed = rig.provider.Counters().failedCalls;

    QElapsedTimer timer;
    timer.start();
    rig.Send(DocumentComplete(Tab(1, SiteUrl, "Login"), 0, SiteUrl));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(rig.provider.Counters().failedCalls, failed + 1);
    EXPECT_FALSE(rig.host.fillEnabled);
    ASSERT_EQ(rig.Ext().Requests("read").size(), 1u);

    // The late reply arrives; the next call takes its own reply, not that one.
    rig.Ext().SetDoc(1, Doc(0, SiteUrl, {LoginForm()}));
    rig.Ext().SetMode(FakeExtension::Mode::Answer);
    const std::uint64_t dropped = rig.provider.Counters().dropped;
    rig.Ext().ReleaseHeld();
    t.ScanBrowser(t.CurrentBrowser, smDetect);
    EXPECT_TRUE(rig.host.fillEnabled);
    EXPECT_EQ(rig.provider.Counters().dropped, dropped + 1);
    EXPECT_EQ(rig.provider.Counters().failedCalls, failed + 1);
}

// Records the events of browsers, after the tracker has handled them, with what the provider and the
// main window show at that moment.
struct EventLog {
    void Watch(const BrowserPtr& browser, const std::string& name, ChromeRig& rig) {
        // Each entry records the event, the browser's name, whether the provider was inside a call
        // at that moment, the shown address and whether the main window had popped up. The lambda
        // holds rig by reference, so the log must not be used after the rig is gone.
        auto* sink = new TDWebBrowserEvents2(&owner);
        const auto note = [this, name, &rig](const std::string& event) {
            entries.push_back(event + " " + name + (rig.provider.InCall() ? " during a call" : "") +
                              " shown=" + rig.host.currentUrl + (rig.host.popUps > 0 ? " popped up" : ""));
        };
        sink->CommandStateChange = [note](TSHDocVwEventsBaseSink*, std::int32_t, bool) {
            note("CommandStateChange");
            return true;
        };
        sink->DocumentComplete = [note](TSHDocVwEventsBaseSink*, const UnknownPtr&, const Variant&) {
            note("DocumentComplete");
            return true;
        };
        ASSERT_TRUE(sink->Connect(browser));
    }
    QObject owner;
    std::vector<std::string> entries;
};

TEST(ChromeProvider, EventsThatArriveDuringACallAreDeliveredAfterItInOrder) {
    SiteRig rig;
    rig.Ext().SetDoc(1, Doc(0, SiteUrl, {LoginForm()}));
    rig.Send(Hello({Tab(1, SiteUrl, "Login"), Tab(2, "http://b.example/", "B")}, 1));
    rig.Start();
    EventLog log;
    log.Watch(rig.BrowserOfTab(1), "A", rig);
    log.Watch(rig.BrowserOfTab(2), "B", rig);
    rig.host.popUps = 0;

    // While the provider waits for the page's read, the user brings tab B forward and it loads.
    rig.Ext().SendBeforeNextReply(
        {Focus(2), DocumentComplete(Tab(2, "http://b.example/", "B"), 0, "http://b.example/")});
    const std::uint64_t target = rig.Taken() + 3;
    rig.Ext().Send(DocumentComplete(Tab(1, SiteUrl, "Login"), 0, SiteUrl));
    ASSERT_TRUE(rig.WaitTaken(target));

    // None of the entries is marked during a call. Tab 2's events wait until tab 1's read has
    // finished and then follow in the order they arrived, tab 2 having become the shown page by
    // then.
    EXPECT_EQ(log.entries, (std::vector<std::string>{
                               "DocumentComplete A shown=http://www.site.com/login popped up",
                               "CommandStateChange B shown=http://b.example/ popped up",
                               "DocumentComplete B shown=http://b.example/ popped up",
                           }));
    EXPECT_EQ(rig.Current(), rig.BrowserOfTab(2));

    // A call the main window makes (Fill) outside any event: what arrives meanwhile waits for the event
    // loop.
    rig.Send(Focus(1)); // tab A in front again
    ASSERT_EQ(rig.Current(), rig.BrowserOfTab(1));
    log.entries.clear();
    // The focus arrives while Fill waits for its write. It is held back, so the log is still empty
    // when ScanBrowser returns, and it is delivered only when WaitTaken runs the event loop.
    rig.Ext().SendBeforeNextReply({Focus(2)});
    const std::uint64_t taken = rig.Taken();
    rig.tracker->ScanBrowser(rig.tracker->CurrentBrowser, smFill);
    EXPECT_EQ(rig.Ext().Requests("write").size(), 1u);
    EXPECT_TRUE(log.entries.empty());
    ASSERT_TRUE(rig.WaitTaken(taken + 1));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"CommandStateChange B shown=http://b.example/ popped up"}));
}

TEST(ChromeProvider, AClosedTabKeepsItsHandleAndTheTrackerMovesToTheNextTab) {
    ChromeRig rig;
    rig.Connect();
    rig.Send(Hello({Tab(1, "http://a.example/"), Tab(2, "http://b.example/"), Tab(3, "http://c.example/")}, 1));
    TFBrowser& t = rig.Start();
    rig.Send(Focus(3));
    // Focusing 3 and then 1 leaves the z-order 1, 3, 2, which sets the order in which the next tab
    // is shown as each one closes.
    rig.Send(Focus(1)); // z-order: 1, 3, 2
    const WindowHandle window = rig.WindowOf(1);
    const BrowserPtr closed = rig.BrowserOfTab(1);
    ASSERT_EQ(t.CurrentBrowser, closed);

    const struct {
        int close;
        const char* shown;
        int sinks;
    } steps[] = {{1, "http://c.example/", 2}, {3, "http://b.example/", 1}, {2, "http://home.example/", 0}};
    for (const auto& step : steps) {
        rig.Send(TabClosed(step.close));
        EXPECT_EQ(rig.host.currentUrl, step.shown) << step.close;
        EXPECT_EQ(rig.Sinks(), step.sinks) << step.close;
    }
    EXPECT_EQ(t.CurrentBrowser, nullptr);
    WindowHandle answered = 0;
    // A closed tab's browser still answers its old window handle and is still found by it, but it
    // is no longer an HTML view and gives no document.
    EXPECT_TRUE(closed->get_HWND(answered));
    EXPECT_EQ(answered, window);
    EXPECT_EQ(rig.provider.BrowserOf(window), closed);
    EXPECT_FALSE(t.IsHtmlView(closed));
    UnknownPtr document;
    EXPECT_FALSE(closed->get_Document(document));
    EXPECT_EQ(rig.provider.FindWindow(BrowserFrameClass), 0u);
}

TEST(ChromeProvider, ALostConnectionRevokesItsTabs) {
    ChromeRig rig;
    rig.Connect();
    rig.Connect();
    // The second extension (connection 2) announces c.example first. The first extension's hello
    // then brings a.example to the front, for three sinks in all.
    rig.Send(Hello({Tab(1, "http://c.example/")}, 1), 1);
    rig.Send(Hello({Tab(1, "http://a.example/"), Tab(2, "http://b.example/")}, 1), 0);
    TFBrowser& t = rig.Start();
    ASSERT_EQ(rig.host.currentUrl, "http://a.example/");
    ASSERT_EQ(rig.Sinks(), 3);

    // When the first connection drops, its two tabs go and only connection 2's tab remains. The
    // tracker moves to that tab, and connectionSignals records the count going from 2 back to 1.
    rig.Ext(0).Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return rig.provider.Tabs().size() == 1; }));
    EXPECT_EQ(rig.provider.ConnectionCount(), 1);
    EXPECT_EQ(rig.connectionSignals, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(rig.provider.Tabs()[0].connection, 2);
    EXPECT_EQ(rig.Sinks(), 1);
    EXPECT_EQ(t.CurrentBrowser, rig.BrowserOfTab(1, 2));
    EXPECT_EQ(rig.host.currentUrl, "http://c.example/");
}

TEST(ChromeProvider, ACallFailsAtOnceWhenThePeerGoesAway) {
    SiteRig rig;
    TFBrowser& t = rig.StartOn({Doc(0, SiteUrl, {LoginForm()})});
    // A 60-second timeout: the 10-second bound below shows the call ended because the peer went
    // away, not because the wait ran out.
    rig.provider.SetCallTimeout(60000);
    rig.Ext().SetMode(FakeExtension::Mode::DieOnRequest);
    rig.host.fillEnabled = false;

    QElapsedTimer timer;
    timer.start();
    t.ScanBrowser(t.CurrentBrowser, smDetect);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(rig.host.fillEnabled);
    // Calls after the loss fail without waiting; the tabs go when the loss is delivered.
    const std::uint64_t requests = rig.Ext().Requests().size();
    // After the loss a call fails without sending a request. The tabs and sinks go only once the
    // loss is delivered through the event loop.
    t.ScanBrowser(t.CurrentBrowser, smDetect);
    EXPECT_EQ(rig.Ext().Requests().size(), requests);
    ASSERT_TRUE(PumpUntil([&] { return rig.provider.ConnectionCount() == 0 && rig.Sinks() == 0; }));
    EXPECT_EQ(rig.host.currentUrl, "http://home.example/");
}

TEST(ChromeProvider, LateDocumentsAreRaisedAtMostOnceASecondPerFrame) {
    ChromeRig rig;
    rig.Connect();
    qint64 now = 1'000'000;
    // The provider's clock is replaced, so each step sets the time in milliseconds after
    // 1'000'000.
    rig.provider.SetClock([&now] { return now; });
    rig.Send(Hello({Tab(1, "http://a.example/")}, 1));
    rig.Start();
    std::vector<int> raised; // frames whose DocumentComplete reached the browser's sinks
    QObject owner;
    auto* sink = new TDWebBrowserEvents2(&owner);
    sink->DocumentComplete = [&raised](TSHDocVwEventsBaseSink*, const UnknownPtr& pDisp, const Variant&) {
        auto frame = std::dynamic_pointer_cast<TChromeFrameBrowser>(pDisp);
        // The top page's event yields 0 here, because its pDisp is not a frame browser.
        raised.push_back(frame ? frame->Frame() : 0);
        return true;
    };
    ASSERT_TRUE(sink->Connect(rig.BrowserOfTab(1)));

    const struct {
        qint64 at;
        int frame;
        bool late;
        bool raisedNow;
    } steps[] = {
        {0, 3, true, true},     {500, 0, true, true},   {999, 3, true, false},  {1000, 3, true, true},
        {1001, 3, false, true}, {1500, 3, true, false}, {1999, 3, true, false}, {2000, 3, true, true},
        {2100, 0, true, true},  {2100, 0, false, true}, {2200, 0, true, false},
    };
    for (const auto& step : steps) {
        now = 1'000'000 + step.at;
        const std::size_t before = raised.size();
        rig.Send(DocumentComplete(Tab(1, "http://a.example/"), step.frame, "http://a.example/", step.late));
        EXPECT_EQ(raised.size(), before + (step.raisedNow ? 1 : 0)) << "at " << step.at << " frame " << step.frame;
        // raised.back() is read only when this step added an entry.
        if (step.raisedNow && raised.size() > before) {
            EXPECT_EQ(raised.back(), step.frame);
        }
    }
}

TEST(ChromeProvider, OpenUrlOpensATabInTheBrowserFocusedLast) {
    ChromeRig rig;
    // With no connection there is nowhere to open a tab, so the call fails.
    EXPECT_FALSE(rig.provider.OpenUrl("http://www.site.com/")); // nobody connected
    rig.Connect();
    rig.Connect();
    rig.Send(Hello({Tab(1, "http://a.example/")}, -1), 0);
    rig.Send(Hello({Tab(1, "http://b.example/")}, -1), 1);
    // Neither hello names a front tab. The focus on the first connection makes it the browser
    // focused last, so every open below goes there and none to the second connection.
    rig.Send(Focus(1), 0);

    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"HTTP://www.site.com/", true},
        {"https://www.site.com/한글", true},
        {"ftp://www.site.com/", false},
        {"javascript:alert(1)", false},
        {"--help", false},
    };
    for (const auto& c : cases) {
        const std::size_t before = rig.Ext(0).Requests("open").size();
        EXPECT_EQ(rig.provider.OpenUrl(Page(c.address)), c.opened) << c.address;
        const std::vector<QJsonObject> opens = rig.Ext(0).Requests("open");
        ASSERT_EQ(opens.size(), before + (c.opened ? 1 : 0)) << c.address;
        if (c.opened) {
            // The address reaches the extension unchanged, upper-case scheme and Korean characters
            // included.
            EXPECT_EQ(opens.back().value("url").toString(), QString(c.address));
        }
    }
    EXPECT_TRUE(rig.Ext(1).Requests("open").empty());

    // Focus on the second connection moves the target of later opens there.
    rig.Send(Focus(1), 1);
    EXPECT_TRUE(rig.provider.OpenUrl("https://b.example/"));
    EXPECT_EQ(rig.Ext(1).Requests("open").size(), 1u);
    // The silent peer never answers, so with a 50 ms timeout OpenUrl reports failure: it depends
    // on a reply, not just on sending the request.
    rig.Ext(1).SetMode(FakeExtension::Mode::Silent);
    rig.provider.SetCallTimeout(50);
    EXPECT_FALSE(rig.provider.OpenUrl("https://b.example/"));
}

} // namespace
