// Following the browser windows: the current browser, the address shown, attaching and detaching.
#include "FakeTrackerHost.h"

#include <gtest/gtest.h>

namespace {

// The address reported when there is no current browser or its URL cannot be read, as the tests on
// closing, manual mode and failures check.
const char* const Default = "http://home.example/";

// A non-browser window alone leaves the tracker with no current browser, the default address, no
// browser sinks and no message, yet the shell-windows events are connected.
TEST(Tracker, NoBrowserAtStart) {
    TrackerRig rig;
    rig.model.AddWindow("Notepad");
    TFBrowser& t = rig.Start();
    EXPECT_EQ(t.objectName(), "FBrowser");
    EXPECT_EQ(t.CurrentBrowser, nullptr);
    EXPECT_EQ(rig.host.currentUrl, Default);
    // Sinks() counts browser sinks only; the shell-windows connection is counted separately on the
    // next line.
    EXPECT_EQ(rig.Sinks(), 0);
    EXPECT_EQ(rig.model.Shell().events->ConnectionCount(), 1);
    EXPECT_FALSE(t.Busy);
    EXPECT_TRUE(rig.host.messages.empty());
}

// Every browser gets a sink, whatever it shows, but only a browser showing an HTML page becomes
// current; AddBrowser order is z-order, front first.
TEST(Tracker, ABrowserNotShowingHtmlIsAttachedButNeverCurrent) {
    TrackerRig rig;
    auto folder = rig.model.AddBrowser(nullptr, TBrowserView::Folder);
    auto pdf = rig.model.AddBrowser(std::make_shared<TMemoryObject>("pdf"), TBrowserView::OtherDocument);
    auto page = rig.model.AddBrowser(PlainPage("http://news.example/"));
    TFBrowser& t = rig.Start();
    EXPECT_EQ(rig.Sinks(), 3);
    EXPECT_EQ(folder->events->ConnectionCount(), 1);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(page)); // the front windows show no HTML page
    EXPECT_EQ(rig.host.currentUrl, "http://news.example/");

    // For each non-HTML browser, neither a completed load nor coming forward moves the current
    // browser away from page.
    for (const MemoryBrowserPtr& other : {folder, pdf}) {
        // Set before each event so the check below proves the event itself turned Fill off.
        rig.host.fillEnabled = true;
        rig.model.RaiseDocumentComplete(other);
        EXPECT_EQ(t.CurrentBrowser, BrowserPtr(page));
        EXPECT_FALSE(rig.host.fillEnabled); // its page load disables Fill
        rig.model.Activate(other->window);
        EXPECT_EQ(t.CurrentBrowser, BrowserPtr(page));
        EXPECT_EQ(rig.host.currentUrl, "http://news.example/");
    }
    EXPECT_FALSE(t.IsHtmlView(folder));
    EXPECT_FALSE(t.IsHtmlView(pdf));
    EXPECT_TRUE(t.IsHtmlView(page));
}

TEST(Tracker, TheFrontBrowserIsCurrentUntilAnotherOneLoadsOrComesForward) {
    TrackerRig rig;
    auto front = rig.model.AddBrowser(PlainPage("http://front.example/"));
    auto back = rig.model.AddBrowser(PlainPage("http://back.example/"));
    TFBrowser& t = rig.Start();
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(front));
    EXPECT_EQ(rig.host.currentUrl, "http://front.example/");

    // A command-state change of a browser that is not in front changes nothing.
    rig.model.RaiseCommandStateChange(back);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(front));

    // A page completing in the background window makes that window current, in front or not.
    rig.model.RaiseDocumentComplete(back);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(back));
    EXPECT_EQ(rig.host.currentUrl, "http://back.example/");

    // The front window's browser raising it makes it current.
    rig.model.Activate(front->window);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(front));
    EXPECT_EQ(rig.host.currentUrl, "http://front.example/");
}

// The walk starts at the top-most browser frame, skips windows above it and frames without HTML,
// and takes the first HTML browser below.
TEST(Tracker, TheZOrderIsWalkedFromTheTopMostBrowserFrame) {
    struct Case {
        const char* label;
        std::vector<std::string> windows; // front first: "html", "folder", or another window class
        int current;                      // index into windows, -1 none
    };
    // "folder, Notepad, html, html" expects index 2: the folder is the top-most frame but shows no
    // HTML, Notepad is skipped, and the first html below wins.
    const Case cases[] = {
        {"windows above the top-most browser frame do not count", {"Notepad", "html", "html"}, 1},
        {"a folder frame on top: the next HTML one below", {"folder", "Notepad", "html", "html"}, 2},
        {"only folders", {"folder", "folder"}, -1},
        {"no windows", {}, -1},
    };
    for (const Case& c : cases) {
        TrackerRig rig;
        std::vector<MemoryBrowserPtr> browsers;
        for (const std::string& kind : c.windows) {
            if (kind == "html")
                browsers.push_back(rig.model.AddBrowser(PlainPage("http://w" + std::to_string(browsers.size()))));
            else if (kind == "folder")
                browsers.push_back(rig.model.AddBrowser(nullptr, TBrowserView::Folder));
            else {
                rig.model.AddWindow(kind);
                // A null placeholder keeps browsers aligned with windows, so c.current indexes
                // both.
                browsers.push_back(nullptr);
            }
        }
        TFBrowser& t = rig.Start();
        BrowserPtr expected = c.current < 0 ? nullptr : BrowserPtr(browsers[c.current]);
        EXPECT_EQ(t.CurrentBrowser, expected) << c.label;
        BrowserPtr top;
        // FindTopBrowser succeeds even when it finds no browser; that outcome is a null top, not
        // false.
        EXPECT_TRUE(t.FindTopBrowser(top)) << c.label;
        EXPECT_EQ(top, expected) << c.label;
    }
}

// Activating the window whose browser is already current shows no URL, starts no scan and raises
// no pop-up.
TEST(Tracker, CommandStateChangeOfTheCurrentBrowserChangesNothing) {
    TrackerRig rig;
    rig.host.AddSite("http://site.example/", "alice", "pw");
    auto page = LoginPage("http://site.example/");
    auto browser = rig.model.AddBrowser(page);
    TFBrowser& t = rig.Start();
    ASSERT_EQ(t.CurrentBrowser, BrowserPtr(browser));
    // Counts taken after start-up, so only the activation below could raise them.
    const std::size_t shown = rig.host.shownUrls.size();
    const int scans = page->scansBegun;
    const int popUps = rig.host.popUps;

    rig.model.Activate(browser->window);
    EXPECT_EQ(rig.host.shownUrls.size(), shown);
    EXPECT_EQ(page->scansBegun, scans);
    EXPECT_EQ(rig.host.popUps, popUps);
}

// Coming forward scans a page only if its site is stored: the stored page is scanned and detected,
// while bringing the unstored one back adds no scan.
TEST(Tracker, ComingForwardScansOnlyAStoredSite) {
    TrackerRig rig;
    rig.host.AddSite("http://site.example/", "alice", "pw");
    auto other = rig.model.AddBrowser(LoginPage("http://other.example/"));
    auto stored = rig.model.AddBrowser(LoginPage("http://site.example/"));
    auto storedPage = stored->Html();
    TFBrowser& t = rig.Start();
    ASSERT_EQ(t.CurrentBrowser, BrowserPtr(other));

    rig.model.Activate(stored->window);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(stored));
    EXPECT_EQ(storedPage->scansBegun, 1);
    EXPECT_TRUE(rig.host.fillEnabled);
    EXPECT_EQ(rig.host.popUps, 1);

    rig.model.Activate(other->window);
    EXPECT_EQ(other->Html()->scansBegun, 1); // the start-up scan only
    EXPECT_FALSE(rig.host.siteFound);
}

TEST(Tracker, ClosingWindowsRemovesTheirSinksAndPicksTheFrontBrowser) {
    TrackerRig rig;
    auto a = rig.model.AddBrowser(PlainPage("http://a.example/"));
    auto b = rig.model.AddBrowser(PlainPage("http://b.example/"));
    auto c = rig.model.AddBrowser(PlainPage("http://c.example/"));
    TFBrowser& t = rig.Start();
    ASSERT_EQ(t.CurrentBrowser, BrowserPtr(a));

    // A background window closes: its sink goes, the current browser stays the front one.
    EXPECT_EQ(rig.model.CloseWindow(b->window), S_OK);
    EXPECT_EQ(rig.Sinks(), 2);
    EXPECT_EQ(b->events->ConnectionCount(), 0);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(a));

    // The current window closes: the front-most remaining browser becomes current.
    rig.model.CloseWindow(a->window);
    EXPECT_EQ(rig.Sinks(), 1);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(c));
    EXPECT_EQ(rig.host.currentUrl, "http://c.example/");

    // The last one closes: no browser, the default address.
    rig.model.CloseWindow(c->window);
    EXPECT_EQ(rig.Sinks(), 0);
    EXPECT_EQ(t.CurrentBrowser, nullptr);
    EXPECT_EQ(rig.host.currentUrl, Default);
    EXPECT_FALSE(t.Busy);
}

// A newly opened window gets its sink at once but becomes current only when its first page
// completes.
TEST(Tracker, AnOpenedWindowIsAttachedAndBecomesCurrentWithItsFirstPage) {
    TrackerRig rig;
    auto first = rig.model.AddBrowser(PlainPage("http://first.example/"));
    TFBrowser& t = rig.Start();
    auto opened = rig.model.OpenBrowser(PlainPage("http://opened.example/"));
    EXPECT_EQ(rig.Sinks(), 2);
    EXPECT_EQ(opened->events->ConnectionCount(), 1);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(first));
    rig.model.CompleteLoad(opened);
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(opened));
    EXPECT_EQ(rig.host.currentUrl, "http://opened.example/");
}

// With Automatic off nothing is connected and events change nothing; the current browser is set
// only when an address is asked for, and then it is the front browser whatever argument is passed.
TEST(Tracker, ManualModeConnectsNothingAndAnswersTheFrontBrowser) {
    TrackerRig rig;
    rig.host.state.Config.Automatic = false;
    rig.model.AddWindow("Notepad");
    auto a = rig.model.AddBrowser(PlainPage("http://a.example/", "A"));
    auto b = rig.model.AddBrowser(PlainPage("http://b.example/"));
    TFBrowser& t = rig.Start();
    // ShellWindows still exists, so the front browser can be found on request; only the sinks are
    // skipped.
    EXPECT_EQ(t.SinkList, nullptr);
    EXPECT_NE(t.ShellWindows, nullptr);
    EXPECT_EQ(rig.model.Shell().events->ConnectionCount(), 0);
    EXPECT_EQ(a->events->ConnectionCount(), 0);
    EXPECT_EQ(t.CurrentBrowser, nullptr);

    // No events arrive.
    rig.model.CompleteLoad(b);
    rig.model.RaiseBeforeNavigate2(b);
    EXPECT_EQ(t.CurrentBrowser, nullptr);
    EXPECT_TRUE(rig.host.shownUrls.empty());

    // Reload asks for the front browser: it becomes current; the argument is not used.
    EXPECT_EQ(t.GetFrontBrowserUrl(), "http://a.example/");
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(a));
    rig.model.BringToFront(b->window);
    // a is passed, but b, now in front, is the one read and made current.
    EXPECT_EQ(t.GetBrowserUrl(a), "http://b.example/");
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(b));

    rig.model.CloseWindow(a->window);
    rig.model.CloseWindow(b->window);
    // With every browser closed the front-browser query falls back to Default.
    EXPECT_EQ(t.GetFrontBrowserUrl(), Default);
}

// Detaching with FormDestroy and attaching with FormCreate can repeat without doubling or leaving
// a connection, and freeing the tracker detaches everything.
TEST(Tracker, SwitchingModesLeavesOneSinkPerBrowser) {
    TrackerRig rig;
    auto a = rig.model.AddBrowser(PlainPage("http://a.example/"));
    auto b = rig.model.AddBrowser(PlainPage("http://b.example/"));
    TFBrowser& t = rig.Start();
    // Two rounds, so a detach and attach after the first pair behave the same.
    for (int round = 0; round < 2; ++round) {
        rig.host.state.Config.Automatic = false;
        t.FormDestroy();
        EXPECT_EQ(t.SinkList, nullptr);
        EXPECT_EQ(a->events->ConnectionCount() + b->events->ConnectionCount(), 0);
        EXPECT_EQ(rig.model.Shell().events->ConnectionCount(), 0);
        t.FormDestroy(); // detached already: nothing happens

        rig.host.state.Config.Automatic = true;
        t.FormCreate();
        EXPECT_EQ(rig.Sinks(), 2);
        EXPECT_EQ(a->events->ConnectionCount(), 1);
        EXPECT_EQ(b->events->ConnectionCount(), 1);
        EXPECT_EQ(rig.model.Shell().events->ConnectionCount(), 1);
    }
    // Attaching again while attached does not double the sinks.
    t.FormCreate();
    EXPECT_EQ(rig.Sinks(), 2);
    EXPECT_EQ(a->events->ConnectionCount(), 1);
    EXPECT_EQ(rig.model.Shell().events->ConnectionCount(), 1);

    // Freeing the tracker detaches everything.
    rig.tracker.reset();
    EXPECT_EQ(a->events->ConnectionCount() + b->events->ConnectionCount(), 0);
    EXPECT_EQ(rig.model.Shell().events->ConnectionCount(), 0);
}

// A shell list that cannot be read in full is fatal at start: one message and one call to
// terminate, for each kind of failure.
TEST(Tracker, OpenWindowsThatCannotBeEnumeratedEndTheProgram) {
    struct Case {
        const char* label;
        // spoil breaks the model after the browser is added and before Start.
        std::function<void(TMemoryBrowserModel&)> spoil;
    };
    const Case cases[] = {
        {"count fails", [](auto& m) { m.Shell().failing = {"Count"}; }},
        {"an item fails", [](auto& m) { m.Shell().failing = {"Item"}; }},
        {"an item is no browser", [](auto& m) { m.Shell().items.push_back(std::make_shared<TMemoryObject>()); }},
    };
    for (const Case& c : cases) {
        TrackerRig rig;
        rig.model.AddBrowser(PlainPage("http://a.example/"));
        c.spoil(rig.model);
        rig.Start();
        EXPECT_EQ(rig.host.messages, std::vector<std::string>{"Error to Connect Browser"}) << c.label;
        EXPECT_EQ(rig.host.terminations, 1) << c.label;
    }
    // An empty slot is no failure.
    TrackerRig rig;
    // A null item ahead of the browser is skipped, and a is still found and made current.
    rig.model.Shell().items.push_back(nullptr);
    auto a = rig.model.AddBrowser(PlainPage("http://a.example/"));
    rig.Start();
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.tracker->CurrentBrowser, BrowserPtr(a));
}

// Connection failures leave the tracker without sinks but raise no message, unlike the enumeration
// failures above.
TEST(Tracker, ConnectionFailuresAreSilent) {
    {
        TrackerRig rig;
        // When the shell windows object cannot be created there is neither ShellWindows nor
        // SinkList, and both address queries answer Default.
        rig.model.failCreate = true;
        rig.model.AddBrowser(PlainPage("http://a.example/"));
        TFBrowser& t = rig.Start();
        EXPECT_EQ(t.ShellWindows, nullptr);
        EXPECT_EQ(t.SinkList, nullptr);
        EXPECT_EQ(t.GetFrontBrowserUrl(), Default);
        EXPECT_EQ(t.GetBrowserUrl(nullptr), Default);
    }
    {
        TrackerRig rig;
        // The shell's own events cannot be connected, so no SinkList is made and no browser is
        // connected either.
        rig.model.Shell().failing = {"Events"};
        auto a = rig.model.AddBrowser(PlainPage("http://a.example/"));
        TFBrowser& t = rig.Start();
        EXPECT_EQ(t.SinkList, nullptr);
        EXPECT_EQ(a->events->ConnectionCount(), 0);
        EXPECT_TRUE(rig.host.messages.empty());
    }
    {
        // A browser whose events cannot be connected is not tracked; the others are.
        TrackerRig rig;
        auto deaf = rig.model.AddBrowser(PlainPage("http://deaf.example/"));
        deaf->failing = {"Events"};
        auto b = rig.model.AddBrowser(PlainPage("http://b.example/"));
        TFBrowser& t = rig.Start();
        EXPECT_EQ(rig.Sinks(), 1);
        EXPECT_EQ(b->events->ConnectionCount(), 1);
        EXPECT_EQ(t.CurrentBrowser, BrowserPtr(deaf)); // still the front browser
        EXPECT_TRUE(rig.host.messages.empty());
    }
}

// URL and title queries fall back to Default and an empty title on a missing document, a failing
// read or a null browser; IndexOfBrowser answers -1 for a closed browser and fails for a frame.
TEST(Tracker, AddressTitleAndIndexOfABrowser) {
    TrackerRig rig;
    // A null slot at index 0 of the shell's items, which the indexes below count.
    rig.model.Shell().items.push_back(nullptr);
    auto a = rig.model.AddBrowser(PlainPage("http://a.example/", "Page A"));
    auto blank = rig.model.AddBrowser(nullptr);
    auto failing = rig.model.AddBrowser(PlainPage("http://f.example/", "F"));
    TFBrowser& t = rig.Start();
    // Set after Start, so only the reads below fail, not those made during start-up.
    failing->Html()->failing = {"URL", "title"};

    EXPECT_EQ(t.GetBrowserUrl(a), "http://a.example/");
    EXPECT_EQ(t.GetBrowserUrl(blank), Default);
    EXPECT_EQ(t.GetBrowserUrl(failing), Default);
    EXPECT_EQ(t.GetBrowserUrl(nullptr), Default);
    EXPECT_EQ(t.GetBrowserTitle(a), "Page A");
    EXPECT_EQ(t.GetBrowserTitle(blank), "");
    EXPECT_EQ(t.GetBrowserTitle(failing), "");
    EXPECT_EQ(t.GetBrowserTitle(nullptr), "");

    std::int32_t index = 0;
    EXPECT_TRUE(t.IndexOfBrowser(blank, index));
    // Items are the null slot at 0, a at 1 and blank at 2.
    EXPECT_EQ(index, 2);
    auto closed = a;
    const WindowHandle window = a->window;
    rig.model.CloseWindow(a->window);
    WindowHandle answered = 0;
    EXPECT_TRUE(closed->get_HWND(answered)); // a closed browser still answers its window handle
    EXPECT_EQ(answered, window);
    EXPECT_TRUE(t.IndexOfBrowser(closed, index));
    // The closed browser still answers its window handle but is no longer among the shell's items:
    // true with index -1.
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(t.IndexOfBrowser(MakeFrame(nullptr), index)); // a frame has no window of its own
}

// A close arriving while another close is being handled is absorbed: only the outer handling
// updates, and its result reflects both closes.
TEST(Tracker, AClosedWindowHandledInsideTheClosedWindowHandlingUpdatesOnce) {
    TrackerRig rig;
    auto a = rig.model.AddBrowser(PlainPage("http://a.example/"));
    auto b = rig.model.AddBrowser(PlainPage("http://b.example/"));
    auto c = rig.model.AddBrowser(PlainPage("http://c.example/"));
    TFBrowser& t = rig.Start();
    rig.model.BringToFront(c->window);

    // While the handling of c's close waits for the browser, b closes too.
    bool nested = false;
    // onCall runs on each call into the shell model; Busy is true while the close is handled, and
    // nested keeps the inner close, which calls the shell too, from closing b again.
    rig.model.Shell().onCall = [&] {
        if (t.Busy && !nested) {
            nested = true;
            rig.model.CloseWindow(b->window);
        }
    };
    const std::size_t shown = rig.host.shownUrls.size();
    rig.model.CloseWindow(c->window);
    ASSERT_TRUE(nested);
    // One new shown URL, from the outer handling; the inner close added none.
    EXPECT_EQ(rig.host.shownUrls.size(), shown + 1); // the outer handling alone updated
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(a));
    EXPECT_EQ(rig.Sinks(), 1);
    EXPECT_EQ(b->events->ConnectionCount(), 0);
    EXPECT_FALSE(t.Busy);
}

// A failure in the middle of closed-window handling is returned to the shell and still clears
// Busy, so the following close is handled in full.
TEST(Tracker, AFailedClosedWindowUpdateDoesNotBlockTheNextOne) {
    TrackerRig rig;
    auto a = rig.model.AddBrowser(PlainPage("http://a.example/"));
    auto b = rig.model.AddBrowser(PlainPage("http://b.example/"));
    auto c = rig.model.AddBrowser(PlainPage("http://c.example/"));
    TFBrowser& t = rig.Start();

    // Finding the front browser fails in the middle of the handling: the failure goes back to the shell.
    rig.model.Shell().onCall = [&] {
        // Count fails only once the handling has begun, so the close starts normally and breaks
        // while looking for the front browser.
        if (t.Busy)
            rig.model.Shell().failing = {"Count"};
    };
    EXPECT_TRUE(Failed(rig.model.CloseWindow(a->window)));
    EXPECT_FALSE(t.Busy);
    // The failed handling left the current browser as it was, still the closed a.
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(a)); // not updated

    rig.model.Shell().onCall = nullptr;
    rig.model.Shell().failing.clear();
    rig.model.CloseWindow(c->window);
    // With a and c closed only b is left, and it becomes current.
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(b));
    EXPECT_EQ(rig.host.currentUrl, "http://b.example/");
}

// ---- AutoFill ----

TEST(AutoFill, AStoredSitesPageIsFilledWhenItHasLoaded) {
    // With AutoFill on, a stored site's login page is filled as soon as it has loaded, instead of
    // being detected.
    TrackerRig rig;
    rig.host.state.Config.AutoFill = true;
    rig.host.AddSite("http://site.example/", "alice", "pw");
    auto browser = rig.model.AddBrowser(PlainPage("http://start.example/"));
    TFBrowser& t = rig.Start();

    auto page = LoginPage("http://site.example/");
    rig.model.Navigate(browser, page);
    // ElementOf(page, 0, 0) and (0, 1) are the ID and password fields of the login page, now
    // holding the stored values.
    EXPECT_EQ(ElementOf(page, 0, 0)->value, "alice");
    EXPECT_EQ(ElementOf(page, 0, 1)->value, "pw");
    // Filled instead of detected: no Fill button, no pop-up.
    EXPECT_FALSE(t.IdFound || t.PwdFound);
    EXPECT_FALSE(rig.host.fillEnabled);
    EXPECT_EQ(rig.host.popUps, 0);
}

// AutoFill writes nothing into a page of an unstored site, even where the detect scans run over
// it.
TEST(AutoFill, APageOfNoStoredSiteIsLeftAlone) {
    // The detect scans that run whatever the page: start of tracking, and a window closed.
    TrackerRig rig;
    rig.host.state.Config.AutoFill = true;
    rig.host.AddSite("http://site.example/", "alice", "pw");
    auto typedPage = LoginPage("http://other.example/", "", "bob", "typed-pw");
    auto typed = rig.model.AddBrowser(typedPage);
    auto closing = rig.model.AddBrowser(PlainPage("http://closing.example/"));
    TFBrowser& t = rig.Start();
    ASSERT_EQ(t.CurrentBrowser, BrowserPtr(typed));
    // closing is brought forward before it closes; its close handling then scans typed, the second
    // scan counted below.
    rig.model.BringToFront(closing->window);
    rig.model.CloseWindow(closing->window);
    ASSERT_EQ(t.CurrentBrowser, BrowserPtr(typed));
    EXPECT_EQ(typedPage->scansBegun, 2);

    EXPECT_EQ(ElementOf(typedPage, 0, 0)->value, "bob");
    EXPECT_EQ(ElementOf(typedPage, 0, 1)->value, "typed-pw");
    // No write at all, not merely the same values written back.
    EXPECT_EQ(ElementOf(typedPage, 0, 0)->writes + ElementOf(typedPage, 0, 1)->writes, 0);
    EXPECT_FALSE(rig.host.fillEnabled);
    EXPECT_EQ(rig.host.popUps, 0);
}

// Neither a site stored without ID and password nor a locked program lets AutoFill or a later
// smFill scan write; the page is still detected.
TEST(AutoFill, NothingIsFilledForASiteWithoutIdAndPasswordOrWhileLocked) {
    struct Case {
        const char* label;
        const char* id;
        const char* pwd;
        bool locked;
        bool fill; // Fill enabled once the page is detected instead
    } cases[] = {
        {"a site with neither ID nor password", "", "", false, false},
        {"the program is locked", "alice", "pw", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrackerRig rig;
        rig.host.state.Config.AutoFill = true;
        rig.host.AddSite("http://site.example/", c.id, c.pwd);
        rig.host.locked = c.locked;
        auto browser = rig.model.AddBrowser(PlainPage("http://start.example/"));
        TFBrowser& t = rig.Start();

        auto page = LoginPage("http://site.example/", "", "bob", "typed-pw");
        rig.model.Navigate(browser, page);
        EXPECT_EQ(ElementOf(page, 0, 0)->value, "bob");
        EXPECT_EQ(ElementOf(page, 0, 1)->value, "typed-pw");
        EXPECT_TRUE(t.IdFound && t.PwdFound); // detected, not filled
        // Fill is enabled after detection only in the locked case, as each case's fill field says.
        EXPECT_EQ(rig.host.fillEnabled, c.fill);
        // A fill asked for meanwhile writes nothing either.
        t.ScanBrowser(t.CurrentBrowser, smFill);
        EXPECT_EQ(ElementOf(page, 0, 0)->writes + ElementOf(page, 0, 1)->writes, 0);
    }
}

// The frames' documents complete before the whole page, and the page's final scan covers the
// frames again, so a login inside a frame is detected and later filled.
TEST(PageLoad, FramesCompleteFirstAndTheWholePageIsScannedLast) {
    TrackerRig rig;
    rig.host.AddSite("http://site.example/", "alice", "pw");
    auto browser = rig.model.AddBrowser(PlainPage("http://start.example/"));
    TFBrowser& t = rig.Start();

    // The login page sits in the second frame, behind an unrelated one; only the top page's
    // address matches the stored site.
    auto frame = MakeFrame(LoginPage("http://login.site.example/"));
    auto page =
        MakeDocument("http://site.example/", "Framed", {}, {MakeFrame(PlainPage("http://ads.example/")), frame});
    rig.model.Navigate(browser, page);
    EXPECT_EQ(frame->Html()->scansBegun, 2); // its own completion, then the whole page's
    EXPECT_TRUE(t.IdFound && t.PwdFound);
    EXPECT_TRUE(rig.host.fillEnabled);
    // At least one pop-up; the check leaves the exact number open.
    EXPECT_GE(rig.host.popUps, 1);

    // Fill, as the main window's button does it.
    t.ScanBrowser(t.CurrentBrowser, smFill);
    // The stored ID reaches the field inside the frame.
    EXPECT_EQ(ElementOf(frame->Html(), 0, 0)->value, "alice");
}

} // namespace
