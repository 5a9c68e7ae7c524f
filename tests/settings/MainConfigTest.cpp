// The main window with the settings dialog: the menu item opens it; afterwards, whatever its result,
// the window's stay-on-top and its idle timer follow the settings; OK shows the browser's page in the
// address box, runs the mode switch when the mode changed and sets the login text; a log-out under the
// open dialog closes it as Cancel.
#include "MainWinFixture.h"

#include "uCaption.h"
#include "uConfigForm.h"
#include "uMainStatusBar.h"
#include "uUserList.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWindow>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};

MemoryDocumentPtr Page(const std::string& url) {
    return MakeDocument(url, "A page", {});
}

// Answers the settings dialog: acts on it as a user would, then answers its result.
DialogAnswer ConfigAnswer(std::function<void(TFConfig&)> act) {
    return [act](QDialog& dialog) {
        auto& form = dynamic_cast<TFConfig&>(dialog);
        form.show();
        act(form);
        return form.result();
    };
}

class MainConfig : public MainWinTest {
protected:
    TFVorkey& StartKim(const std::function<void(RecConfig&)>& adjust = {}) {
        MakeUser("kim", "pw", {Mail}, adjust, true);
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        return w;
    }
    std::string Address(const TFVorkey& w) const { return FromQString(w.eCurURL->text()); }
    static bool OnTop(const TFVorkey& w) {
        return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
               (w.windowHandle() == nullptr || w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }
};

TEST_F(MainConfig, TheMenuItemOpensTheSettingsAndOnlyOneAtATime) {
    TFVorkey& w = StartKim();
    EXPECT_TRUE(w.mnConfig->isEnabled());
    int opened = 0;
    log.answers.push_back(ConfigAnswer([&](TFConfig& d) {
        EXPECT_EQ(w.ConfigHost().OpenConfig(), &d);
        w.mnConfigClick(); // a second one does not open
        opened = static_cast<int>(log.dialogs.size());
        d.btnCancelClick();
    }));
    w.mnConfig->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FConfig"});
    EXPECT_EQ(w.ConfigHost().OpenConfig(), nullptr);
}

// ---- After the dialog --------------------------------------------------------------------------------

struct AfterCase {
    const char* name;
    bool onTopBefore, autoExitBefore; // the stored settings at the start
    bool ok;                          // OK with both switched over, or Cancel
    bool onTopAfter, timerAfter;
};

void PrintTo(const AfterCase& c, std::ostream* os) {
    *os << c.name;
}

class MainConfigAfter : public MainConfig, public ::testing::WithParamInterface<AfterCase> {};

TEST_P(MainConfigAfter, StayOnTopAndTheIdleTimerFollowTheSettingsWithoutMovingTheWindow) {
    const AfterCase& c = GetParam();
    TFVorkey& w = StartKim([&](RecConfig& config) {
        config.StayOnTop = c.onTopBefore;
        config.AutoExit = c.autoExitBefore;
        config.AutoExitTime = 30;
    });
    ASSERT_EQ(OnTop(w), c.onTopBefore);
    ASSERT_EQ(w.Timer->isActive(), c.autoExitBefore);
    // As after an auto-exit and a new login: the timer stopped, and the flag not as the settings say.
    w.Timer->stop();
    w.setWindowFlag(Qt::WindowStaysOnTopHint, !c.onTopBefore);
    w.show();
    w.move(120, 90);
    const QPoint place = w.pos();
    w.IdleTicks = 5;
    log.answers.push_back(ConfigAnswer([&](TFConfig& d) {
        if (!c.ok) {
            d.btnCancelClick();
            return;
        }
        d.cbStayOnTop->setChecked(!c.onTopBefore);
        (c.autoExitBefore ? d.rbAutoExitNot : d.rbAutoExit)->click();
        d.btnOkayClick();
    }));
    w.mnConfigClick();
    EXPECT_EQ(OnTop(w), c.onTopAfter);
    EXPECT_EQ(w.Timer->isActive(), c.timerAfter);
    // The idle count starts again after OK only.
    if (c.ok) {
        EXPECT_EQ(w.IdleTicks, 0);
    } else {
        EXPECT_NE(w.IdleTicks, 0);
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pos(), place);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainConfigAfter,
                         ::testing::Values(AfterCase{"OkTurnsBothOff", true, true, true, false, false},
                                           AfterCase{"OkTurnsBothOn", false, false, true, true, true},
                                           AfterCase{"CancelAppliesTheSettingsOn", true, true, false, true, true},
                                           AfterCase{"CancelAppliesTheSettingsOff", false, false, false, false, false}),
                         [](const ::testing::TestParamInfo<AfterCase>& info) { return std::string(info.param.name); });

// ---- OK and the window -------------------------------------------------------------------------------

struct PageCase {
    const char* name;
    bool automatic;
    bool browser;        // a browser window shows a page
    const char* address; // in the address box after OK
    bool found;          // a stored site in the panel
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class MainConfigPage : public MainConfig, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MainConfigPage, OkShowsTheBrowsersPageAndNeverTheDefaultAddress) {
    const PageCase& c = GetParam();
    if (c.browser) {
        log.browser.AddBrowser(Page("http://news.example/"));
    }
    TFVorkey& w = StartKim([&](RecConfig& config) {
        config.Automatic = c.automatic;
        config.DefaultUrl = "http://start.example/";
    });
    ASSERT_EQ(Address(w), c.browser ? "http://news.example/" : "http://start.example/");
    // The stored site's address as the new default: the panel must not offer its login for a page the
    // browser does not show.
    log.answers.push_back(ConfigAnswer([&](TFConfig& d) {
        d.eDefaultUrl->setText(QString::fromStdString(Mail.url));
        d.btnOkayClick();
    }));
    w.mnConfigClick();
    EXPECT_EQ(state.Config.DefaultUrl, Mail.url);
    EXPECT_EQ(Address(w), c.address);
    EXPECT_EQ(w.SiteFound, c.found);
    EXPECT_FALSE(w.btnFill->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainConfigPage,
    ::testing::Values(PageCase{"AutomaticModeWithABrowser", true, true, "http://news.example/", false},
                      PageCase{"ManualModeWithABrowser", false, true, "http://news.example/", false},
                      PageCase{"AutomaticModeWithoutBrowser", true, false, "http://start.example/", false},
                      PageCase{"ManualModeWithoutBrowser", false, false, "http://start.example/", false}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(MainConfig, InManualModeOkTakesTheFrontBrowsersPageAsReloadDoes) {
    log.browser.AddBrowser(Page("http://news.example/"));
    MemoryBrowserPtr mail = log.browser.AddBrowser(Page(Mail.url));
    TFVorkey& w = StartKim([](RecConfig& config) { config.Automatic = false; });
    log.browser.Activate(mail->window);
    ASSERT_NE(Address(w), Mail.url);
    log.answers.push_back(ConfigAnswer([](TFConfig& d) { d.btnOkayClick(); }));
    w.mnConfigClick();
    EXPECT_EQ(Address(w), Mail.url);
    EXPECT_EQ(w.FBrowser->CurrentBrowser, BrowserPtr(mail));
    EXPECT_TRUE(w.SiteFound);
}

TEST_F(MainConfig, OkThatChangesTheModeRunsTheSwitchAndSetsTheLoginText) {
    log.browser.AddBrowser(Page("http://news.example/"));
    TFVorkey& w = StartKim();
    ASSERT_NE(w.FBrowser->SinkList, nullptr);
    log.answers.push_back(ConfigAnswer([](TFConfig& d) {
        d.eName->setText(QStringLiteral("Kim Min"));
        d.rbManual->click();
        d.btnOkayClick();
    }));
    w.mnConfigClick();
    EXPECT_EQ(w.FBrowser->SinkList, nullptr); // let go of the browsers
    EXPECT_EQ(FromQString(w.StatusBar->Panel(1)->text()), Cp("수동모드"));
    EXPECT_FALSE(StoredConfig("kim").Automatic);
    EXPECT_EQ(FromQString(w.StatusBar->Panel(0)->text()),
              FormatMessageText(GetMessageText("FConfig", "StatusInfo"), {std::string("kim"), std::string("Kim Min")}));
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"msgInfoSuccess"});
}

// ---- A log-out under the open dialog -----------------------------------------------------------------

struct LogOutCase {
    const char* name;
    std::function<void(TFVorkey&)> logOut; // with lee's login queued
};

void PrintTo(const LogOutCase& c, std::ostream* os) {
    *os << c.name;
}

class MainConfigLogOut : public MainConfig, public ::testing::WithParamInterface<LogOutCase> {};

TEST_P(MainConfigLogOut, TheDialogClosesAsCancelAndStoresNothingForAnyone) {
    MakeUser("lee", "pw2", {});
    TFVorkey& w = StartKim([](RecConfig& config) {
        config.AutoExit = true;
        config.AutoExitTime = 1;
    });
    int resultAfterLogOut = -1;
    log.answers.push_back(ConfigAnswer([&](TFConfig& d) {
        d.eName->setText(QStringLiteral("Changed"));
        d.cbAutoLogin->setChecked(false);
        d.cbAutoStart->setChecked(true);
        d.rbManual->click();
        log.answers.push_back(LoginAnswer("lee", "pw2"));
        GetParam().logOut(w);
        resultAfterLogOut = d.result();
        EXPECT_FALSE(d.isVisible());
        d.btnOkayClick(); // too late
    }));
    w.mnConfigClick();
    EXPECT_EQ(log.dialogs, (std::vector<std::string>{"FConfig", "FStart"}));
    EXPECT_EQ(resultAfterLogOut, QDialog::Rejected);
    EXPECT_EQ(state.UserInfo.Id, "lee");
    EXPECT_EQ(state.Config.Name, "Name of lee");
    EXPECT_TRUE(state.Config.Automatic);
    // Neither kim's settings nor lee's got anything of the dialog.
    for (const char* id : {"kim", "lee"}) {
        const RecConfig stored = StoredConfig(id);
        EXPECT_EQ(stored.Name, std::string("Name of ") + id);
        EXPECT_TRUE(stored.Automatic);
    }
    EXPECT_FALSE(std::filesystem::exists(testHome_.Config() + "/autostart/vorkey.desktop"));
    EXPECT_TRUE(messages.shown.empty());
    // The window follows lee's settings now: no auto-exit.
    EXPECT_FALSE(w.Timer->isActive());
}

INSTANTIATE_TEST_SUITE_P(Cases, MainConfigLogOut,
                         ::testing::Values(LogOutCase{"IdleAutoExit", [](TFVorkey& w) { w.TimerTimer(); }},
                                           LogOutCase{"UserSwitch", [](TFVorkey& w) { w.mnOtherUserClick(); }}),
                         [](const ::testing::TestParamInfo<LogOutCase>& info) { return std::string(info.param.name); });

} // namespace
