// The main window with the site editor: Add and Modify, the password prompt behind the editor's
// masking, captured logins, and a log-out while an editor is open.
#include "MainWinFixture.h"

#include "uListItem.h"
#include "uPassword.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};

MemoryDocumentPtr LoginPage(const std::string& url, const std::string& title) {
    return MakeDocument(url, title,
                        {MakeForm({MakeElement("text", "userid"), MakeElement("password", "passwd"),
                                   MakeElement("submit", "go", "Log in")})});
}

// Answers the site editor: shows it, which fills it as its mode says, then acts on it as a user would.
DialogAnswer EditorAnswer(std::function<void(TFListItem&)> act) {
    return [act](QDialog& dialog) {
        auto& editor = dynamic_cast<TFListItem&>(dialog);
        editor.show();
        act(editor);
        return editor.result();
    };
}

// Answers the password prompt with a typed password and OK.
DialogAnswer PromptAnswer(std::string password) {
    return [password](QDialog& dialog) {
        auto& prompt = dynamic_cast<TFPassword&>(dialog);
        prompt.ePwd->setText(ToQString(password));
        prompt.btnOkayClick();
        return prompt.result();
    };
}

std::string Text(const QLineEdit* edit) {
    return FromQString(edit->text());
}

class MainSites : public MainWinTest {
protected:
    std::string DataFile(const std::string& id) const { return Home() + "UserData/" + id + ".pwd"; }
    // The sites of a user's data file as "url id pwd description".
    std::vector<std::string> StoredSites(const std::string& id, const std::string& password) {
        RecFileHeader header{};
        SiteTableList sites;
        EXPECT_EQ(ReadDataFile(DataFile(id), password, header, sites).result, LoadOk);
        std::vector<std::string> all;
        for (int i = 0; i < sites.Count(); ++i) {
            const RecSite& s = sites.At(i);
            all.push_back(s.url() + " " + s.id() + " " + s.pwd() + " " + s.description());
        }
        return all;
    }
};

TEST_F(MainSites, AddStoresThePageInFrontAndThePanelShowsItReadyToFill) {
    log.browser.AddBrowser(LoginPage("http://www.shop.example/login", "Shop"));
    MakeUser("kim", "pw", {Mail}, {}, true);
    TFVorkey& w = Start();
    ASSERT_FALSE(w.SiteFound);
    EXPECT_TRUE(w.ActionSiteAdd->isEnabled());
    EXPECT_FALSE(w.ActionSiteModi->isEnabled());

    log.answers.push_back(EditorAnswer([&](TFListItem& e) {
        EXPECT_EQ(e.Mode, TFListItem::ModeAddFromPage);
        EXPECT_EQ(e.EditBytes(*e.eUrl), "SHOP.EXAMPLE");
        EXPECT_EQ(e.FullUrl, "http://www.shop.example/login");
        EXPECT_EQ(e.EditBytes(*e.eDescription), "Shop");
        EXPECT_EQ(e.focusWidget(), e.eId);
        EXPECT_TRUE(w.SiteEditorOpen());
        // One editor at a time: Add again and a captured login wait.
        w.ActionSiteAddExecute();
        w.FBrowser->CapturedId = "neo";
        w.FBrowser->CapturedPwd = "matrix";
        w.WMLoginCaptured();
        EXPECT_EQ(log.dialogs.size(), 1u);
        e.eId->setText(QStringLiteral("sam"));
        e.ePwd->setText(QStringLiteral("pw1"));
        e.btnOkayClick();
    }));
    w.ActionSiteAdd->trigger();

    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FListItem"});
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(w.SiteEditorOpen());
    EXPECT_EQ(StoredSites("kim", "pw"),
              (std::vector<std::string>{Mail.url + " ann s3cret Mail", "SHOP.EXAMPLE sam pw1 Shop"}));
    EXPECT_TRUE(w.SiteFound);
    EXPECT_EQ(Text(w.eId), "sam");
    EXPECT_TRUE(w.ActionSiteModi->isEnabled());
    // The page in front was scanned again: its login form makes Fill ready.
    EXPECT_TRUE(w.btnFill->isEnabled());
    // The after-save cycle runs without hiding the window.
    EXPECT_TRUE(w.MsgTimer->isActive());
    EXPECT_EQ(w.MsgTimerTag, 1);
    // The capture that waited is still there for the next one.
    EXPECT_EQ(w.FBrowser->CapturedId, "neo");
}

TEST_F(MainSites, ModifyChangesTheShownSiteAndNeedsOne) {
    log.browser.AddBrowser(LoginPage(Mail.url, "Mail login"));
    MakeUser("kim", "pw", {Mail}, {}, true);
    TFVorkey& w = Start();
    ASSERT_TRUE(w.SiteFound);
    ASSERT_TRUE(w.ActionSiteModi->isEnabled());

    log.answers.push_back(EditorAnswer([](TFListItem& e) {
        EXPECT_EQ(e.Mode, TFListItem::ModeModifyShown);
        EXPECT_EQ(e.EditBytes(*e.eUrl), Mail.url);
        EXPECT_EQ(e.EditBytes(*e.eId), Mail.id);
        EXPECT_EQ(e.EditBytes(*e.ePwd), Mail.pwd);
        EXPECT_EQ(e.EditBytes(*e.eDescription), Mail.description);
        EXPECT_FALSE(e.cbExtractUrl->isChecked());
        EXPECT_EQ(e.focusWidget(), e.eUrl);
        e.ePwd->setText(QStringLiteral("changed"));
        e.cbNoPopup->setChecked(true);
        e.btnOkayClick();
    }));
    w.ActionSiteModi->trigger();
    EXPECT_EQ(StoredSites("kim", "pw"), std::vector<std::string>{Mail.url + " ann changed Mail"});
    EXPECT_EQ(Text(w.ePwd), "changed");
    EXPECT_TRUE(w.SiteNoPopup);
    EXPECT_TRUE(w.MsgTimer->isActive());

    // Without a shown site there is nothing to modify.
    w.eCurURL->setText(QStringLiteral("http://nowhere.example/"));
    EXPECT_FALSE(w.ActionSiteModi->isEnabled());
    w.ActionSiteModi->trigger();
    w.ActionSiteModiExecute();
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FListItem"});
}

// The editor masks the password as the window does and shows it only after the master password,
// asked with the program's own prompt.
TEST_F(MainSites, TheEditorShowsThePasswordOnlyAfterTheMasterPassword) {
    struct Case {
        const char* typed;
        bool revealed;
        std::vector<std::string> messages;
    };
    const Case cases[] = {{"pw", true, {}}, {"PW", false, {"msgErrorWrongPwd"}}, {"", false, {"msgErrorPwd"}}};
    log.browser.AddBrowser(LoginPage(Mail.url, "Mail login"));
    MakeUser("kim", "pw", {Mail}, {}, true);
    TFVorkey& w = Start();
    for (const Case& c : cases) {
        messages.shown.clear();
        log.dialogs.clear();
        bool revealed = false;
        log.answers.push_back(EditorAnswer([&](TFListItem& e) {
            EXPECT_TRUE(e.cbMasking->isChecked());
            EXPECT_EQ(e.ePwd->echoMode(), QLineEdit::Password);
            e.cbMasking->click();
            revealed = e.ePwd->echoMode() == QLineEdit::Normal && !e.cbMasking->isChecked();
            e.btnCancelClick();
        }));
        log.answers.push_back(PromptAnswer(c.typed));
        w.ActionSiteModi->trigger();
        EXPECT_EQ(revealed, c.revealed) << c.typed;
        EXPECT_EQ(log.dialogs, (std::vector<std::string>{"FListItem", "FPassword"})) << c.typed;
        EXPECT_EQ(MessageKeys(), c.messages) << c.typed;
    }
    // With passwords shown in the window the editor opens with the password in clear.
    w.mnHide->setChecked(false);
    log.answers.push_back(EditorAnswer([](TFListItem& e) {
        EXPECT_FALSE(e.cbMasking->isChecked());
        EXPECT_EQ(e.ePwd->echoMode(), QLineEdit::Normal);
    }));
    w.ActionSiteModi->trigger();
    EXPECT_TRUE(log.answers.empty());
}

// A captured login is offered in the editor only with both an ID and a password; once offered, the
// tracker keeps nothing of it.
TEST_F(MainSites, ACapturedLoginIsOfferedOnlyWithIdAndPasswordAndThenForgotten) {
    struct Case {
        const char* name;
        const char* id;
        const char* pwd;
        bool offered;
        bool save;
    };
    const Case cases[] = {{"NoPassword", "neo", "", false, false},
                          {"NoId", "", "matrix", false, false},
                          {"Cancelled", "neo", "matrix", true, false},
                          {"Saved", "neo", "matrix", true, true}};
    MakeUser("kim", "pw", {Mail}, {}, true);
    TFVorkey& w = Start();
    w.close(); // in the notification area
    for (const Case& c : cases) {
        log.dialogs.clear();
        w.FBrowser->CapturedUrl = "http://www.new.co.kr/login";
        w.FBrowser->CapturedTitle = "New";
        w.FBrowser->CapturedId = c.id;
        w.FBrowser->CapturedPwd = c.pwd;
        if (c.offered) {
            log.answers.push_back(EditorAnswer([&](TFListItem& e) {
                EXPECT_EQ(e.Mode, TFListItem::ModeCaptured);
                EXPECT_EQ(e.EditBytes(*e.eUrl), "NEW.CO.KR");
                EXPECT_EQ(e.EditBytes(*e.eDescription), "New");
                EXPECT_EQ(e.EditBytes(*e.eId), "neo");
                EXPECT_EQ(e.EditBytes(*e.ePwd), "matrix");
                EXPECT_EQ(e.focusWidget(), e.btnOkay);
                if (c.save)
                    e.btnOkayClick();
                else
                    e.btnCancelClick();
            }));
        }
        w.WMLoginCaptured();
        EXPECT_EQ(log.dialogs, c.offered ? std::vector<std::string>{"FListItem"} : std::vector<std::string>{})
            << c.name;
        const std::string left = w.FBrowser->CapturedUrl + "|" + w.FBrowser->CapturedTitle + "|" +
                                 w.FBrowser->CapturedId + "|" + w.FBrowser->CapturedPwd;
        EXPECT_EQ(left, c.offered ? "|||" : std::string("http://www.new.co.kr/login|New|") + c.id + "|" + c.pwd)
            << c.name;
        EXPECT_EQ(StoredSites("kim", "pw").size(), c.save ? 2u : 1u) << c.name;
        // A saved login starts the after-save cycle that hides the window.
        EXPECT_EQ(w.MsgTimer->isActive(), c.save) << c.name;
        if (c.save) {
            EXPECT_EQ(w.MsgTimerTag, 0);
        }
    }
    EXPECT_EQ(StoredSites("kim", "pw").back(), "NEW.CO.KR neo matrix New");
}

// The lock keeps the site editor shut: neither the commands (the notification-area menu still reaches
// them) nor a login captured meanwhile open it over the lock dialog.
TEST_F(MainSites, NoSiteEditorOpensWhileTheProgramIsLocked) {
    log.browser.AddBrowser(LoginPage(Mail.url, "Mail login"));
    MakeUser("kim", "pw", {Mail}, {}, true);
    TFVorkey& w = Start();
    ASSERT_TRUE(w.SiteFound);
    log.answers.push_back([&](QDialog&) {
        w.FBrowser->CapturedId = "neo";
        w.FBrowser->CapturedPwd = "matrix";
        w.WMLoginCaptured();
        w.ActionSiteAdd->trigger();
        w.ActionSiteModi->trigger();
        return static_cast<int>(QDialog::Accepted);
    });
    w.ActionLockExecute();
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"fLock"});
    EXPECT_EQ(w.FBrowser->CapturedPwd, "matrix");

    // Unlocked, the commands open it again.
    w.ActionSiteModi->trigger();
    EXPECT_EQ(log.dialogs, (std::vector<std::string>{"fLock", "FListItem"}));
}

// A log-out while the editor is open closes it as cancelled before anybody logs in again; it saves
// nothing afterwards, for the next user nor for the same one.
TEST_F(MainSites, ALogOutUnderTheOpenEditorClosesItAndItSavesNothing) {
    struct Case {
        const char* name;
        bool idle; // the idle auto-exit, else the user switch
        const char* next;
        const char* nextPassword;
    };
    const Case cases[] = {{"IdleAutoExitThenAnotherUser", true, "lee", "pw2"},
                          {"IdleAutoExitThenTheSameUser", true, "kim", "pw"},
                          {"UserSwitchToAnotherUser", false, "lee", "pw2"}};
    for (const Case& c : cases) {
        window.reset();
        state = LoginState{};
        log.dialogs.clear();
        MakeUser("lee", "pw2", {});
        MakeUser(
            "kim", "pw", {Mail},
            [](RecConfig& config) {
                config.AutoExit = true;
                config.AutoExitTime = 1;
            },
            true);
        const std::string kimFile = ReadBytes(DataFile("kim"));
        const std::string leeFile = ReadBytes(DataFile("lee"));
        TFVorkey& w = Start();
        ASSERT_EQ(state.UserInfo.Id, "kim") << c.name;
        int resultAfterLogOut = -1;
        log.answers.push_back(EditorAnswer([&](TFListItem& e) {
            e.eUrl->setText(QStringLiteral("http://mine.example/"));
            e.eId->setText(QStringLiteral("me"));
            log.answers.push_back(LoginAnswer(c.next, c.nextPassword));
            if (c.idle)
                w.TimerTimer();
            else
                w.mnOtherUserClick();
            resultAfterLogOut = e.result();
            EXPECT_FALSE(e.isVisible()) << c.name;
            e.btnOkayClick(); // too late
        }));
        w.ActionSiteAdd->trigger();

        EXPECT_EQ(log.dialogs, (std::vector<std::string>{"FListItem", "FStart"})) << c.name;
        EXPECT_EQ(resultAfterLogOut, QDialog::Rejected) << c.name;
        EXPECT_EQ(state.UserInfo.Id, c.next) << c.name;
        EXPECT_EQ(ReadBytes(DataFile("kim")), kimFile) << c.name;
        EXPECT_EQ(ReadBytes(DataFile("lee")), leeFile) << c.name;
        EXPECT_FALSE(w.MsgTimer->isActive()) << c.name;
        EXPECT_FALSE(w.SiteEditorOpen()) << c.name;
        EXPECT_TRUE(messages.shown.empty()) << c.name;
    }
}

} // namespace
