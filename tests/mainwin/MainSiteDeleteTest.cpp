// Deleting the site of the panel: the question names the site, and the answer deletes that site, also
// when the panel changed or the user was logged out while the question was up; a refused save is said
// and the site stays.
#include "MainWinFixture.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <utility>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};
const SiteSpec Quiet{"http://quiet.example/login", "bob", "hush", "Quiet", true};

MemoryDocumentPtr LoginPage(const std::string& url) {
    return MakeDocument(url, "Log in",
                        {MakeForm({MakeElement("text", "userid", ""), MakeElement("password", "passwd", "")})});
}

// A recorder that runs `meanwhile` while the first message after it was set is up, as the event loop of
// a real box would run browser events and timers.
class RecorderWithEvents : public MessageRecorder {
public:
    std::function<void()> meanwhile;
    int Show(const MessageRequest& request) override {
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        return MessageRecorder::Show(request);
    }
};

class SiteDelete : public MainWinTest {
protected:
    void SetUp() override {
        MainWinTest::SetUp();
        SetMessageService(&recorder);
        // The shipped texts, so that the question shows what it names.
        LoginState s;
        s.LanguageIniName = "Korean.ini";
        ASSERT_TRUE(TConfig(s).WriteLanguageIni());
    }
    TFVorkey& StartWith(const std::vector<SiteSpec>& sites) {
        MakeUser("kim", "pw", sites, {}, true);
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        return w;
    }
    // The IDs of the sites in the user's data file as it is on disk.
    std::vector<std::string> FileIds(const std::string& id, const std::string& password) {
        LoginState s;
        s.UserInfo.Id = id;
        TConfig(s).LoadConfig(s.Config);
        RecFileHeader header{};
        EXPECT_TRUE(TDataOperation(s).LoadData(s.MakeDataFilePath(), password, header));
        std::vector<std::string> ids;
        for (int i = 0; i < s.SiteTable.Count(); ++i)
            ids.push_back(s.SiteTable.At(i).id());
        return ids;
    }
    std::vector<std::string> TableIds() const {
        std::vector<std::string> ids;
        for (int i = 0; i < state.SiteTable.Count(); ++i)
            ids.push_back(state.SiteTable.At(i).id());
        return ids;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const MessageRequest& m : recorder.shown)
            shown.push_back(m.key + "/" + std::to_string(m.flags));
        return shown;
    }

    RecorderWithEvents recorder;
};

TEST_F(SiteDelete, TheQuestionNamesThePanelsSiteAndYesDeletesItFromTableAndFile) {
    const struct {
        const char* label;
        int answer;
        std::vector<std::string> left;
    } cases[] = {
        {"No", IdNo, {"ann", "bob"}},
        {"Yes", IdYes, {"bob"}},
    };
    TFVorkey& w = StartWith({Mail, Quiet});
    for (const auto& c : cases) {
        recorder.shown.clear();
        w.eCurURL->setText(QString::fromStdString(Mail.url));
        ASSERT_TRUE(w.ActionSiteDel->isEnabled()) << c.label;
        recorder.answers.push_back(c.answer);
        w.ActionSiteDel->trigger();
        ASSERT_EQ(Shown(), std::vector<std::string>{"msgQtionDelSite/36"}) << c.label;
        EXPECT_NE(recorder.shown[0].text.find(Mail.url), std::string::npos) << recorder.shown[0].text;
        EXPECT_EQ(TableIds(), c.left) << c.label;
        EXPECT_EQ(FileIds("kim", "pw"), c.left) << c.label;
        // The panel is looked up again either way.
        EXPECT_EQ(w.SiteFound, c.answer == IdNo) << c.label;
        EXPECT_EQ(w.ActionSiteDel->isEnabled(), c.answer == IdNo) << c.label;
        EXPECT_FALSE(w.Deleting);
    }
}

// The browser goes on while the question is up: another stored site's page completes and the panel
// shows it. The answer is about the site the question named, which goes; the one shown stays. A second
// deletion asked for meanwhile does nothing.
TEST_F(SiteDelete, TheSiteTheQuestionNamedIsDeletedWhenThePanelChangedMeanwhile) {
    TFVorkey& w = StartWith({Mail, Quiet});
    MemoryBrowserPtr mail = log.browser.OpenBrowser(LoginPage(Mail.url));
    log.browser.CompleteLoad(mail);
    ASSERT_EQ(FromQString(w.eId->text()), "ann");
    recorder.meanwhile = [&] {
        log.browser.CompleteLoad(log.browser.OpenBrowser(LoginPage(Quiet.url)));
        ASSERT_EQ(FromQString(w.eId->text()), "bob");
        w.ActionSiteDelExecute();
    };
    recorder.answers.push_back(IdYes);
    w.ActionSiteDel->trigger();

    EXPECT_EQ(Shown(), std::vector<std::string>{"msgQtionDelSite/36"});
    EXPECT_EQ(TableIds(), std::vector<std::string>{"bob"});
    EXPECT_EQ(FileIds("kim", "pw"), std::vector<std::string>{"bob"});
    EXPECT_EQ(FromQString(w.eId->text()), "bob");
}

// Of two sites with one address, the one the menu put into the panel goes.
TEST_F(SiteDelete, OfTwoSitesWithOneAddressTheOneShownIsDeleted) {
    const SiteSpec first{"SHARED.EXAMPLE", "first", "one", "First account"};
    const SiteSpec second{"SHARED.EXAMPLE", "second", "two", "Second account"};
    TFVorkey& w = StartWith({first, Mail, second});
    w.sBtnSelSite->click();
    const QList<QAction*> items = w.pmSiteList->actions();
    w.pmSiteList->hide();
    ASSERT_EQ(items.size(), 3);
    items[2]->trigger();
    ASSERT_EQ(FromQString(w.eId->text()), "second");

    recorder.answers.push_back(IdYes);
    w.ActionSiteDel->trigger();
    EXPECT_EQ(TableIds(), (std::vector<std::string>{"first", "ann"}));
    EXPECT_EQ(FileIds("kim", "pw"), (std::vector<std::string>{"first", "ann"}));
}

// The idle auto-exit logs the user out while the question is up, and another user logs in whose first
// site has the same address: nothing of theirs is deleted, nor of the user who asked.
TEST_F(SiteDelete, NothingIsDeletedForAUserLoggedOutWhileTheQuestionWasUp) {
    MakeUser("lee", "other", {Mail});
    MakeUser(
        "kim", "pw", {Mail, Quiet}, [](RecConfig& c) { c.AutoExit = true; }, true);
    TFVorkey& w = Start();
    w.eCurURL->setText(QString::fromStdString(Mail.url));
    ASSERT_TRUE(w.SiteFound);
    recorder.meanwhile = [&] {
        w.IdleTicks = state.Config.AutoExitTime;
        log.answers.push_back(LoginAnswer("lee", "other"));
        w.TimerTimer();
        ASSERT_EQ(state.UserInfo.Id, "lee");
    };
    recorder.answers.push_back(IdYes);
    w.ActionSiteDel->trigger();

    EXPECT_EQ(Shown(), std::vector<std::string>{"msgQtionDelSite/36"});
    EXPECT_EQ(TableIds(), std::vector<std::string>{"ann"});
    EXPECT_EQ(FileIds("lee", "other"), std::vector<std::string>{"ann"});
    EXPECT_EQ(FileIds("kim", "pw"), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_FALSE(w.Deleting);
}

// A save that is refused or fails is said; the site stays in the table as in the file.
TEST_F(SiteDelete, ARefusedOrFailedSaveIsSaidAndTheSiteStays) {
    const struct {
        const char* label;
        std::function<void(const std::string& file)> spoil;
        std::string message;
        std::vector<std::string> table; // afterwards
    } cases[] = {
        {"read-only",
         [](const std::string& file) { std::filesystem::permissions(file, std::filesystem::perms::owner_read); },
         "msgErrorFileReadOnly/16",
         {"ann", "bob"}},
        {"changed by another program",
         [](const std::string& file) {
             LoginState other;
             other.UserInfo = {"pw", "kim"};
             other.DataFilePath = file;
             other.Config.CreateBackup = false; // the other program keeps no backup (it has no folder)
             RecFileHeader header{};
             ASSERT_TRUE(TDataOperation(other).LoadData(file, "pw", header));
             other.FileHeader = header;
             std::unique_ptr<RecSite> site = NewSite();
             site->setUrl("http://theirs.example/");
             site->setId("theirs");
             other.SiteTable.Append(std::move(site));
             ASSERT_TRUE(TDataOperation(other).SaveData());
         },
         "msgErrorFileChanged/16",
         {"ann", "bob", "theirs"}},
        {"gone", [](const std::string& file) { std::filesystem::remove(file); }, "msgErrorFailSave/16", {"ann", "bob"}},
    };
    for (const auto& c : cases) {
        window.reset();
        MakeUser("kim", "pw", {Mail, Quiet}, {}, true);
        TFVorkey& w = Start();
        ASSERT_TRUE(state.LoggedIn()) << c.label;
        w.eCurURL->setText(QString::fromStdString(Mail.url));
        recorder.shown.clear();
        c.spoil(state.DataFilePath);
        recorder.answers.push_back(IdYes);
        w.ActionSiteDel->trigger();
        EXPECT_EQ(Shown(), (std::vector<std::string>{"msgQtionDelSite/36", c.message})) << c.label;
        EXPECT_EQ(TableIds(), c.table) << c.label;
        EXPECT_TRUE(w.SiteFound) << c.label;
        EXPECT_EQ(FromQString(w.eId->text()), "ann") << c.label;
        std::error_code gone;
        std::filesystem::permissions(state.DataFilePath,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, gone);
    }
}

} // namespace
