// The main window with the browser tracker on an in-memory browser: the address box and the panel
// following the pages, Fill, Reload, the mode switch, captured logins, and where the browser comes from.
#include "MainWinFixture.h"

#include "uBridgeWire.h"
#include "uChromeBrowser.h"
#include "uMainStatusBar.h"
#include "uMemoryBrowserJson.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <fstream>
#include <utility>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};
const SiteSpec Quiet{"http://quiet.example/login", "bob", "hush", "Quiet", true};

const std::string DemoDescription = std::string(VORKEY_MAINWIN_TEST_DATA) + "/demo_browser.json";

MemoryDocumentPtr LoginPage(const std::string& url, const std::string& id = {}, const std::string& pwd = {}) {
    return MakeDocument(url, "Log in",
                        {MakeForm({MakeElement("text", "userid", id), MakeElement("password", "passwd", pwd),
                                   MakeElement("submit", "go", "Log in")})});
}

// The ID and password fields of a page's first form.
std::pair<std::string, std::string> Fields(const MemoryDocumentPtr& page) {
    const auto& elements = page->forms.at(0)->elements;
    return {elements.at(0)->value, elements.at(1)->value};
}

// Counts the login-captured events that reach the window.
class CaptureCounter : public QObject {
public:
    int seen = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == LoginCapturedEvent)
            ++seen;
        return false;
    }
};

class MainBrowser : public MainWinTest {
protected:
    // kim, logged in automatically, with the two sites.
    TFVorkey& StartKim(const std::function<void(RecConfig&)>& adjust = {}) {
        MakeUser("kim", "pw", {Mail, Quiet}, adjust, true);
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        return w;
    }
    int Sinks(const TFVorkey& w) const {
        return w.FBrowser->SinkList ? static_cast<int>(w.FBrowser->SinkList->size()) : -1;
    }
    std::string Address(const TFVorkey& w) const { return FromQString(w.eCurURL->text()); }
    std::string ModeText(const TFVorkey& w) const { return FromQString(w.StatusBar->Panel(1)->text()); }
};

// ---- A page completes ------------------------------------------------------------------------------

struct PageCase {
    const char* name;
    const char* url;
    bool autoFill;
    bool found;
    bool fill;      // Fill enabled afterwards
    bool popUp;     // the hidden window came up with the focus on Fill
    const char* id; // the page's fields afterwards (they start as "mine" and "typed")
    const char* pwd;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class MainBrowserPage : public MainBrowser, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MainBrowserPage, ThePanelAndFillFollowThePage) {
    const PageCase& c = GetParam();
    TFVorkey& w = StartKim([&](RecConfig& config) { config.AutoFill = c.autoFill; });
    w.close(); // hidden into the tray
    ASSERT_FALSE(w.isVisible());
    w.btnFill->setEnabled(true);

    MemoryDocumentPtr page = LoginPage(c.url, "mine", "typed");
    MemoryBrowserPtr browser = log.browser.OpenBrowser(page);
    log.browser.CompleteLoad(browser);

    EXPECT_EQ(w.FBrowser->CurrentBrowser, BrowserPtr(browser));
    EXPECT_EQ(Address(w), c.url);
    EXPECT_EQ(w.SiteFound, c.found);
    EXPECT_EQ(w.btnFill->isEnabled(), c.fill);
    EXPECT_EQ(w.isVisible(), c.popUp);
    if (c.popUp) {
        EXPECT_EQ(w.focusWidget(), w.btnFill);
    }
    EXPECT_EQ(Fields(page), std::make_pair(std::string(c.id), std::string(c.pwd)));
}

INSTANTIATE_TEST_SUITE_P(Cases, MainBrowserPage,
                         ::testing::Values(PageCase{"StoredSitePopsUpWithFocusOnFill", "http://mail.example/login",
                                                    false, true, true, true, "mine", "typed"},
                                           PageCase{"NoPopupSiteOnlyEnablesFill", "http://quiet.example/login", false,
                                                    true, true, false, "mine", "typed"},
                                           PageCase{"NoStoredSiteDisablesFill", "http://other.example/login", false,
                                                    false, false, false, "mine", "typed"},
                                           PageCase{"AutoFillFillsAtOnceWithoutPopUp", "http://mail.example/login",
                                                    true, true, false, false, "ann", "s3cret"},
                                           PageCase{"AutoFillOnAPageWithoutStoredSiteDisablesFill",
                                                    "http://other.example/login", true, false, false, false, "mine",
                                                    "typed"}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// The start-up scan and the scan after a window closed run whatever the page is. With AutoFill on, a
// page that matches no stored site must keep what the user typed: there is nothing to fill in.
TEST_F(MainBrowser, AutoFillLeavesAPageWithoutStoredSiteAlone) {
    MemoryDocumentPtr page = LoginPage("http://other.example/login", "mine", "typed");
    MemoryBrowserPtr browser = log.browser.AddBrowser(page);
    TFVorkey& w = StartKim([](RecConfig& config) { config.AutoFill = true; });
    ASSERT_EQ(w.FBrowser->CurrentBrowser, BrowserPtr(browser));
    ASSERT_FALSE(w.SiteFound);
    // The start-up scan looked at the page: it saw the fields and wrote nothing.
    EXPECT_TRUE(w.FBrowser->IdFound && w.FBrowser->PwdFound);
    EXPECT_EQ(Fields(page), std::make_pair(std::string("mine"), std::string("typed")));

    // Another window opens and closes: the page is scanned again, and again left alone.
    MemoryBrowserPtr other = log.browser.OpenBrowser(LoginPage("http://news.example/"));
    w.FBrowser->IdFound = w.FBrowser->PwdFound = false;
    log.browser.CloseWindow(other->window);
    ASSERT_EQ(w.FBrowser->CurrentBrowser, BrowserPtr(browser));
    EXPECT_TRUE(w.FBrowser->IdFound && w.FBrowser->PwdFound);
    EXPECT_EQ(Fields(page), std::make_pair(std::string("mine"), std::string("typed")));
    for (const MemoryElementPtr& e : page->AllElements())
        EXPECT_EQ(e->writes, 0) << e->name;
    EXPECT_FALSE(w.btnFill->isEnabled());
}

// ---- Fill --------------------------------------------------------------------------------------------

TEST_F(MainBrowser, AtStartTheFrontPageIsReadyToFillAndEnterFillsItAndHidesTheWindow) {
    std::string error;
    ASSERT_TRUE(LoadMemoryBrowserModelFile(DemoDescription, log.browser, error)) << error;
    MemoryDocumentPtr mail = log.browser.Browser("mail")->Html();
    MemoryDocumentPtr shop = log.browser.Browser("shop")->Html();
    TFVorkey& w = StartKim();

    EXPECT_EQ(Address(w), Mail.url);
    EXPECT_TRUE(w.SiteFound);
    EXPECT_TRUE(w.btnFill->isEnabled());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.focusWidget(), w.btnFill);
    EXPECT_EQ(Sinks(w), 2);

    QTest::keyClick(w.btnFill, Qt::Key_Return);
    EXPECT_EQ(Fields(mail), std::make_pair(Mail.id, Mail.pwd));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.HiddenToTray);

    // The shop comes to the front; no stored site matches it, so Fill only disables itself.
    log.browser.Activate(log.browser.Window("shop"));
    EXPECT_EQ(Address(w), "http://www.shop.example/");
    EXPECT_FALSE(w.SiteFound);
    EXPECT_FALSE(w.btnFill->isEnabled());
    w.btnFill->setEnabled(true);
    w.btnFillClick();
    EXPECT_FALSE(w.btnFill->isEnabled());
    const MemoryDocumentPtr frame = std::dynamic_pointer_cast<TMemoryBrowser>(shop->embeddings.at(0))->Html();
    EXPECT_EQ(Fields(frame), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(shop->forms.at(0)->elements.at(0)->writes, 0);
    EXPECT_TRUE(messages.shown.empty());
}

// A stored site with neither ID nor password has nothing to fill: Fill stays disabled whichever of the
// panel's lookup and the page scan runs last, the window does not pop up, and what the user typed
// stays, also with AutoFill on and when Fill is clicked all the same.
struct BlankCase {
    const char* name;
    bool automatic;
    bool autoFill;
};

void PrintTo(const BlankCase& c, std::ostream* os) {
    *os << c.name;
}

class MainBrowserBlank : public MainBrowser, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(MainBrowserBlank, AStoredSiteWithNeitherIdNorPasswordIsNeverFilled) {
    const BlankCase& c = GetParam();
    const SiteSpec blank{"http://blank.example/login", "", "", "Blank"};
    MakeUser(
        "kim", "pw", {Mail, blank},
        [&](RecConfig& config) {
            config.Automatic = c.automatic;
            config.AutoFill = c.autoFill;
        },
        true);
    TFVorkey& w = Start();
    w.close();
    MemoryDocumentPtr page = LoginPage(blank.url, "mine", "typed");
    MemoryBrowserPtr browser = log.browser.OpenBrowser(page);
    // The lookup, then the scan: a completed page in automatic mode, Reload and a scan in manual mode.
    if (c.automatic) {
        log.browser.CompleteLoad(browser);
    } else {
        w.sBtnReloadClick();
        w.FBrowser->ScanBrowser(w.FBrowser->CurrentBrowser, smDetect);
    }
    ASSERT_EQ(Address(w), blank.url);
    ASSERT_TRUE(w.SiteFound);
    EXPECT_TRUE(w.FBrowser->IdFound && w.FBrowser->PwdFound); // the page has a login form
    EXPECT_FALSE(w.btnFill->isEnabled());
    EXPECT_FALSE(w.isVisible());

    // The scan, then the lookup: a detect scan, then the panel refreshed and the window shown.
    w.FBrowser->ScanBrowser(w.FBrowser->CurrentBrowser, smDetect);
    EXPECT_FALSE(w.btnFill->isEnabled());
    EXPECT_FALSE(w.isVisible());
    w.UpdateSiteInfo();
    EXPECT_FALSE(w.btnFill->isEnabled());
    w.TrayIconClick(TrayClick::Left);
    EXPECT_FALSE(w.btnFill->isEnabled());

    w.btnFillClick();
    EXPECT_FALSE(w.btnFill->isEnabled());
    EXPECT_EQ(Fields(page), std::make_pair(std::string("mine"), std::string("typed")));
    for (const MemoryElementPtr& e : page->AllElements())
        EXPECT_EQ(e->writes, 0) << e->name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MainBrowserBlank,
                         ::testing::Values(BlankCase{"Automatic", true, false},
                                           BlankCase{"AutomaticWithAutoFill", true, true},
                                           BlankCase{"Manual", false, false}),
                         [](const ::testing::TestParamInfo<BlankCase>& info) { return std::string(info.param.name); });

// Fill writes, and a drag carries, the stored bytes: also those the code page cannot decode, which the
// panel's edits can only show as escapes.
TEST_F(MainBrowser, FillAndDragCarryTheStoredBytes) {
    const std::string id = "kim\xB0";                // ends with a lone lead byte
    const std::string pwd = "pw\xA2\xE8" + Cp("한"); // a pair that code page 949 does not define
    const SiteSpec odd{"http://odd.example/login", id, pwd, "Odd"};
    MakeUser("kim", "pw", {odd}, {}, true);
    TFVorkey& w = Start();
    MemoryDocumentPtr page = LoginPage(odd.url, "mine", "typed");
    log.browser.CompleteLoad(log.browser.OpenBrowser(page));
    ASSERT_TRUE(w.SiteFound);
    ASSERT_TRUE(w.btnFill->isEnabled());
    ASSERT_TRUE(w.eId->text().contains(QChar(0xFFFD))) << "the undecodable byte is shown marked";

    w.btnFillClick();
    EXPECT_EQ(Fields(page), std::make_pair(id, pwd));

    w.EditMouseDown(w.eId, QPoint(5, 5));
    EXPECT_TRUE(w.EditMouseMove(w.eId, QPoint(20, 5), Qt::LeftButton, Qt::NoModifier));
    w.EditMouseDown(w.ePwd, QPoint(5, 5));
    EXPECT_TRUE(w.EditMouseMove(w.ePwd, QPoint(20, 5), Qt::LeftButton, Qt::NoModifier));
    EXPECT_EQ(log.dragged, (std::vector<std::string>{id, pwd}));
}

// ---- Manual mode -------------------------------------------------------------------------------------

TEST_F(MainBrowser, ManualModeFollowsNothingAndReloadTakesTheFrontBrowsersAddress) {
    MemoryBrowserPtr news = log.browser.AddBrowser(LoginPage("http://news.example/"));
    MemoryDocumentPtr mailPage = LoginPage(Mail.url);
    MemoryBrowserPtr mail = log.browser.AddBrowser(mailPage);
    TFVorkey& w = StartKim([](RecConfig& c) { c.Automatic = false; });

    EXPECT_EQ(ModeText(w), Cp("수동모드"));
    EXPECT_EQ(Address(w), "http://news.example/"); // the front browser at start
    EXPECT_EQ(w.FBrowser->SinkList, nullptr);
    EXPECT_EQ(log.browser.Shell().events->ConnectionCount(), 0);
    EXPECT_EQ(mail->events->ConnectionCount(), 0);

    log.browser.Activate(mail->window);
    log.browser.CompleteLoad(mail);
    EXPECT_EQ(Address(w), "http://news.example/");

    w.mmRefresh->trigger();
    EXPECT_EQ(Address(w), Mail.url);
    EXPECT_EQ(w.FBrowser->CurrentBrowser, BrowserPtr(mail));
    EXPECT_TRUE(w.btnFill->isEnabled()); // manual mode: the stored site alone enables Fill
    w.btnFillClick();
    EXPECT_EQ(Fields(mailPage), std::make_pair(Mail.id, Mail.pwd));

    log.browser.CloseWindow(mail->window);
    log.browser.CloseWindow(news->window);
    w.sBtnReloadClick();
    EXPECT_EQ(Address(w), state.Config.DefaultUrl);
    EXPECT_FALSE(w.SiteFound);
}

TEST_F(MainBrowser, TheStatusBarSaysWhetherTheUsersBrowserIsConnected) {
    // The in-memory browser is no browser to connect: no browser panel.
    TFVorkey& w = StartKim();
    w.show();
    EXPECT_FALSE(w.StatusBar->BrowserPanel()->isVisible());
    w.StatusBarMouseMove(w.StatusBar->width() - 3);
    EXPECT_NE(FromQString(w.StatusBar->toolTip()), "");
    EXPECT_TRUE(w.StatusBar->BrowserText().isEmpty());

    const auto said = [&] { return FromQString(w.StatusBar->BrowserText()); };
    log.browserConnections = 0;
    log.seams->onBrowserConnectionsChanged();
    EXPECT_TRUE(w.StatusBar->BrowserPanel()->isVisible());
    EXPECT_EQ(said(), Cp("브라우저 연결 안 됨"));
    const QImage grey = w.StatusBar->BrowserPanel()->pixmap().toImage();
    log.browserConnections = 1;
    log.seams->onBrowserConnectionsChanged();
    EXPECT_EQ(said(), Cp("브라우저 연결됨"));
    EXPECT_NE(w.StatusBar->BrowserPanel()->pixmap().toImage(), grey);
    // The mode switch keeps it; the mode text stays as it was.
    w.ActionManualExecute();
    EXPECT_EQ(said(), Cp("브라우저 연결됨"));
    EXPECT_EQ(ModeText(w), Cp("수동모드"));
    // Its tooltip says it; the rest of the mode panel keeps the mode hint.
    const int panelX = w.StatusBar->Panel(1)->geometry().left() + w.StatusBar->BrowserPanel()->geometry().left();
    w.StatusBarMouseMove(panelX + 2);
    EXPECT_EQ(FromQString(w.StatusBar->toolTip()), Cp("브라우저 연결됨"));
    w.StatusBarMouseMove(MainStatusBar::Panel0Width + 2);
    EXPECT_NE(FromQString(w.StatusBar->toolTip()), Cp("브라우저 연결됨"));
}

TEST_F(MainBrowser, SwitchingModesDetachesAndAttachesLeavingOneSinkPerBrowser) {
    MemoryBrowserPtr mail = log.browser.AddBrowser(LoginPage(Mail.url));
    MemoryBrowserPtr news = log.browser.AddBrowser(LoginPage("http://news.example/"));
    MemoryBrowserPtr folder = log.browser.AddBrowser(nullptr, TBrowserView::Folder);
    TFVorkey& w = StartKim();
    ASSERT_EQ(Sinks(w), 3);
    const std::vector<MemoryBrowserPtr> browsers{mail, news, folder};

    for (int round = 0; round < 2; ++round) {
        w.ActionManual->trigger();
        EXPECT_FALSE(StoredConfig("kim").Automatic);
        EXPECT_EQ(ModeText(w), Cp("수동모드"));
        EXPECT_EQ(w.FBrowser->SinkList, nullptr);
        EXPECT_EQ(log.browser.Shell().events->ConnectionCount(), 0);
        for (const MemoryBrowserPtr& b : browsers)
            EXPECT_EQ(b->events->ConnectionCount(), 0);
        log.browser.CompleteLoad(news);
        EXPECT_EQ(Address(w), Mail.url); // nothing followed

        w.ActionManual->trigger();
        EXPECT_TRUE(StoredConfig("kim").Automatic);
        EXPECT_EQ(ModeText(w), Cp("자동모드"));
        EXPECT_EQ(Sinks(w), 3);
        EXPECT_EQ(log.browser.Shell().events->ConnectionCount(), 1);
        for (const MemoryBrowserPtr& b : browsers)
            EXPECT_EQ(b->events->ConnectionCount(), 1);
        EXPECT_EQ(w.FBrowser->CurrentBrowser, BrowserPtr(mail));
    }

    // The window lets go of every browser when it goes.
    window.reset();
    EXPECT_EQ(log.browser.Shell().events->ConnectionCount(), 0);
    for (const MemoryBrowserPtr& b : browsers)
        EXPECT_EQ(b->events->ConnectionCount(), 0);
    log.browser.CompleteLoad(mail);
}

TEST_F(MainBrowser, AnotherUsersModeIsFollowedAfterSwitchingUsers) {
    MemoryBrowserPtr mail = log.browser.AddBrowser(LoginPage(Mail.url));
    MakeUser("lee", "other", {}, [](RecConfig& c) { c.Automatic = false; });
    TFVorkey& w = StartKim();
    ASSERT_EQ(Sinks(w), 1);

    log.answers.push_back(LoginAnswer("lee", "other"));
    w.mnOtherUserClick();
    ASSERT_EQ(state.UserInfo.Id, "lee");
    EXPECT_EQ(w.FBrowser->SinkList, nullptr);
    EXPECT_EQ(mail->events->ConnectionCount(), 0);
    EXPECT_EQ(ModeText(w), Cp("수동모드"));

    log.answers.push_back(LoginAnswer("kim", "pw"));
    w.mnOtherUserClick();
    ASSERT_EQ(state.UserInfo.Id, "kim");
    EXPECT_EQ(Sinks(w), 1);
    EXPECT_EQ(mail->events->ConnectionCount(), 1);
    EXPECT_EQ(ModeText(w), Cp("자동모드"));
}

// ---- Captured logins ---------------------------------------------------------------------------------

TEST_F(MainBrowser, ACapturedLoginReachesTheWindowWhichOffersItOnceInTheSiteEditor) {
    const std::string url = "http://new.example/login";
    MemoryBrowserPtr other = log.browser.AddBrowser(LoginPage(url, "neo", "matrix"));
    MemoryBrowserPtr mail = log.browser.AddBrowser(LoginPage(Mail.url));
    TFVorkey& w = StartKim();
    ASSERT_EQ(Address(w), url);
    w.close();
    CaptureCounter counter;
    w.installEventFilter(&counter);

    log.browser.RaiseBeforeNavigate2(other);
    EXPECT_EQ(counter.seen, 0); // posted, not sent
    QCoreApplication::sendPostedEvents(&w);
    EXPECT_EQ(counter.seen, 1);
    // The site editor was offered the login (and cancelled); the captured texts are gone with it.
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FListItem"});
    EXPECT_EQ(w.FBrowser->CapturedUrl, "");
    EXPECT_EQ(w.FBrowser->CapturedTitle, "");
    EXPECT_EQ(w.FBrowser->CapturedId, "");
    EXPECT_EQ(w.FBrowser->CapturedPwd, "");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(w.isVisible());
    // A capture makes the window look the address up again, so that a site stored meanwhile shows.
    std::unique_ptr<RecSite> stored = NewSite();
    stored->setUrl(url);
    stored->setId("neo");
    state.SiteTable.Append(std::move(stored));
    ASSERT_FALSE(w.SiteFound);
    QEvent again(LoginCapturedEvent);
    QCoreApplication::sendEvent(&w, &again);
    EXPECT_TRUE(w.SiteFound);
    EXPECT_EQ(FromQString(w.eId->text()), "neo");

    // Leaving a stored site's page captures nothing.
    log.browser.CompleteLoad(mail);
    ASSERT_TRUE(w.SiteFound);
    ASSERT_TRUE(w.btnFill->isEnabled());
    log.browser.RaiseBeforeNavigate2(mail);
    QCoreApplication::sendPostedEvents(&w);
    EXPECT_EQ(counter.seen, 2); // only the one sent above
    EXPECT_FALSE(w.btnFill->isEnabled());
    w.removeEventFilter(&counter);
}

// ---- Where the browser comes from --------------------------------------------------------------------

TEST_F(MainBrowser, BrowserWindowsThatCannotBeEnumeratedEndTheProgramWithAPlainMessage) {
    log.browser.AddBrowser(LoginPage(Mail.url));
    log.browser.Shell().failing.insert("Item");
    StartKim();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Error to Connect Browser");
    EXPECT_EQ(messages.shown[0].key, "");
    EXPECT_EQ(messages.shown[0].flags, MbOk);
    EXPECT_TRUE(ProgramEndRequested());
}

TEST_F(MainBrowser, TheProgramsBrowserComesFromTheFileTheEnvironmentNames) {
    const std::string broken = (temp_ / "broken.json").string();
    {
        // A valid first window, then a misspelt key: nothing of it may stay.
        std::ofstream out(broken);
        out << R"({"windows": [{"browser": {"document": {"url": "http://a.example/"}}},)"
            << R"( {"browser": {"document": {"forms": [{"element": []}]}}}]})";
    }
    const std::string missing = (temp_ / "missing.json").string();
    struct Case {
        const char* label;
        std::optional<std::string> variable;
        bool windows;
        bool error;
        bool real; // the user's own browser, waited for on the bridge's socket
    } cases[] = {
        {"unset", std::nullopt, false, false, true},
        {"empty", std::string(), false, false, true},
        {"the demonstration", DemoDescription, true, false, false},
        {"a missing file", missing, false, true, false},
        {"a broken description", broken, false, true, false},
    };
    const std::optional<std::string> saved = Saved(BrowserModelVariable);
    // The real browser's socket goes into a runtime folder of this test's own.
    const std::optional<std::string> savedRuntime = Saved("XDG_RUNTIME_DIR");
    const std::optional<std::string> savedSocket = Saved(bridge::SocketVariable);
    Restore("XDG_RUNTIME_DIR", temp_.string());
    Restore(bridge::SocketVariable, std::nullopt);
    const std::string socket = (temp_ / "app/vorkey/bridge").string();
    for (const Case& c : cases) {
        Restore(BrowserModelVariable, c.variable);
        std::string error;
        std::unique_ptr<IBrowserPlatform> platform = BrowserPlatformFromEnvironment(error);
        ASSERT_NE(platform, nullptr) << c.label;
        EXPECT_EQ(platform->FindWindow(BrowserFrameClass) != 0, c.windows) << c.label;
        EXPECT_EQ(!error.empty(), c.error) << c.label << ": " << error;
        const auto* chrome = dynamic_cast<TChromeBrowser*>(platform.get());
        EXPECT_EQ(chrome != nullptr, c.real) << c.label;
        if (chrome != nullptr)
            EXPECT_EQ(chrome->SocketPath().toStdString(), socket) << c.label;
        if (c.error) {
            EXPECT_NE(error.find(*c.variable), std::string::npos) << error;
            EXPECT_NE(error.find(BrowserModelVariable), std::string::npos) << error;
        }
    }

    // The program says so on standard error and goes on with an empty browser.
    Restore(BrowserModelVariable, missing);
    ::testing::internal::CaptureStderr();
    MainSeams seams;
    const WindowHandle front = seams.BrowserPlatform().FindWindow(BrowserFrameClass);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(front, 0u);
    EXPECT_NE(said.find("vorkey: cannot load the browser description " + missing), std::string::npos) << said;
    Restore("XDG_RUNTIME_DIR", savedRuntime);
    Restore(bridge::SocketVariable, savedSocket);
    Restore(BrowserModelVariable, saved);
}

} // namespace
