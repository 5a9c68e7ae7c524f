// The main window with the data-file wizard: Tools > File tasks opens it and the panel follows what it
// saved, and a log-out in the middle of a merge, under its duplicate dialog, closes both as Cancel and
// saves nothing for the user who left nor for the one who came.
#include "MainWinFixture.h"

#include "uFileWiz.h"
#include "uFileWizDupli.h"

#include <QAction>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};
const SiteSpec Shop{"http://shop.example/", "cat", "pw-c", "Shop"};
const SiteSpec News{"http://news.example/", "nan", "pw-n", "News"};

class MainFileWiz : public MainWinTest {
protected:
    // Builds the path of a user's data file under the fixture's home; for example, id "kim" gives
    // Home() + "UserData/kim.pwd".
    std::string DataFile(const std::string& id) const { return Home() + "UserData/" + id + ".pwd"; }
    // Reads the file on disk, not the in-memory table, and returns the site IDs in file order; a
    // failed read is only recorded by EXPECT_EQ, so the test goes on with whatever was read.
    std::vector<std::string> StoredIds(const std::string& id, const std::string& password) {
        RecFileHeader header{};
        SiteTableList sites;
        EXPECT_EQ(ReadDataFile(DataFile(id), password, header, sites).result, LoadOk);
        std::vector<std::string> ids;
        for (int i = 0; i < sites.Count(); ++i)
            ids.push_back(sites.At(i).id());
        return ids;
    }
    // IDs of the logged-in state's in-memory table, which can differ from the file on disk.
    std::vector<std::string> TableIds() const {
        std::vector<std::string> ids;
        for (int i = 0; i < state.SiteTable.Count(); ++i)
            ids.push_back(state.SiteTable.At(i).id());
        return ids;
    }
    // A data file of sites under `password` at `path`.
    static void MakeFile(const std::string& path, const std::string& password, const std::vector<SiteSpec>& specs) {
        SiteTableList sites;
        for (const SiteSpec& s : specs) {
            std::unique_ptr<RecSite> site = NewSite();
            site->setUrl(s.url);
            site->setId(s.id);
            site->setPwd(s.pwd);
            site->setDescription(s.description);
            sites.Append(std::move(site));
        }
        RecFileHeader header = MakeFileHeader(0);
        // ASSERT_TRUE inside a helper leaves only this helper on failure; the calling test keeps
        // running.
        ASSERT_TRUE(WriteDataFile(path, password, sites, header, false));
    }
    // Answers the wizard: the merge of `path`, run on its page 4.
    static DialogAnswer MergeAnswer(const std::string& path, const std::string& password) {
        // Path and password are captured by value because the answer runs later, inside trigger(),
        // after MergeAnswer has returned; it picks the merge option, moves on, fills in the file
        // and its password, moves on and runs the operation to the end.
        return [=](QDialog& dialog) {
            auto& wizard = dynamic_cast<TFFileWiz&>(dialog);
            wizard.show();
            wizard.rbAddExec->click();
            wizard.btnNextClick();
            wizard.feAddSet->setText(QString::fromStdString(path));
            wizard.eAddPwd->setText(QString::fromStdString(password));
            wizard.btnNextClick();
            wizard.RunOperationToEnd();
            return wizard.result();
        };
    }
};

TEST_F(MainFileWiz, FileTasksOpensTheWizardAndThePanelFollowsWhatItSaved) {
    MakeUser("kim", "pw", {Mail}, {}, true);
    const std::string source = (temp_ / "more.pwd").string();
    MakeFile(source, "other", {Shop});
    TFVorkey& w = Start();
    ASSERT_TRUE(w.mnFileWiz->isEnabled());
    // The answer is queued before trigger() because the wizard is answered synchronously while
    // trigger() runs.
    log.answers.push_back(MergeAnswer(source, "other"));
    w.mnFileWiz->trigger();
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FFileWiz"});
    // Merging Shop into kim's file appends "cat" after the existing "ann".
    EXPECT_EQ(StoredIds("kim", "pw"), (std::vector<std::string>{"ann", "cat"}));
    w.SetCurrentUrl(Shop.url);
    EXPECT_EQ(FromQString(w.eId->text()), "cat") << "the merged site is found";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainFileWiz, ALogOutUnderTheDuplicateDialogOfAMergeClosesBothAndSavesNothingForAnyone) {
    MakeUser("lee", "pw2", {News});
    MakeUser(
        "kim", "pw", {Mail, Shop},
        [](RecConfig& config) {
            // With AutoExitTime 1, the single TimerTimer call made inside the duplicate dialog's
            // answer is enough to log kim out.
            config.AutoExit = true;
            config.AutoExitTime = 1;
        },
        true);
    const std::string source = (temp_ / "in.pwd").string();
    // The source holds News, which kim lacks, then a second site on Mail's address, which raises
    // the duplicate dialog, then a site the merge never reaches.
    MakeFile(source, "in", {News, {Mail.url, "ann2", "new", "Mail again"}, {"http://late.example/", "l", "l", "L"}});
    // Raw bytes are kept so that the final comparisons prove neither user's file was rewritten.
    const std::string kimFile = ReadBytes(DataFile("kim"));
    const std::string leeFile = ReadBytes(DataFile("lee"));
    TFVorkey& w = Start();
    // These start at values the test rejects, so the expectations fail if the duplicate dialog's
    // answer never runs.
    int wizardPage = -1;
    bool dupliShown = true, wizardShown = true;
    log.answers.push_back(MergeAnswer(source, "in"));
    log.answers.push_back([&](QDialog& dialog) {
        auto& dupli = dynamic_cast<TFFileWizDupli&>(dialog);
        auto* wizard = dynamic_cast<TFFileWiz*>(dupli.parentWidget());
        wizardPage = wizard->CurrentPage();
        dupli.show();
        // Queued from inside this answer so that it is taken by the login dialog the auto-exit
        // opens, after the wizard's and the duplicate dialog's answers.
        log.answers.push_back(LoginAnswer("lee", "pw2"));
        w.TimerTimer(); // idle: the auto-exit, then lee logs in
        dupliShown = dupli.isVisible();
        wizardShown = wizard->isVisible();
        dupli.btnOverwriteClick(); // too late
        return dupli.result();
    });
    w.mnFileWiz->trigger();
    // Wizard first, then its duplicate dialog, then the login that the log-out opened while both
    // were up.
    EXPECT_EQ(log.dialogs, (std::vector<std::string>{"FFileWiz", "FFileWizDupli", "FStart"}));
    EXPECT_EQ(wizardPage, TFFileWiz::PageProgressIndex) << "mid-merge";
    EXPECT_FALSE(dupliShown) << "closed as Cancel by the log-out";
    EXPECT_FALSE(wizardShown);
    EXPECT_EQ(state.UserInfo.Id, "lee");
    // The table now holds lee's sites only: "nan" from News, with nothing from the merge source.
    EXPECT_EQ(TableIds(), std::vector<std::string>{"nan"});
    EXPECT_EQ(ReadBytes(DataFile("lee")), leeFile);
    EXPECT_EQ(ReadBytes(DataFile("kim")), kimFile);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainFileWiz, ALoginCapturedWhileTheWizardIsOpenWaitsForItToClose) {
    MakeUser("kim", "pw", {Mail}, {}, true);
    TFVorkey& w = Start();
    ASSERT_TRUE(w.FBrowser);
    log.answers.push_back([&](QDialog& dialog) {
        // The browser's captured fields are set by hand before WMLoginCaptured is sent while the
        // wizard is still open.
        w.FBrowser->CapturedUrl = "http://new.example/login";
        w.FBrowser->CapturedTitle = "New";
        w.FBrowser->CapturedId = "neo";
        w.FBrowser->CapturedPwd = "matrix";
        w.WMLoginCaptured();
        return dialog.result();
    });
    w.mnFileWiz->trigger();
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FFileWiz"}) << "no site editor over the wizard";
    EXPECT_EQ(w.FBrowser->CapturedPwd, "matrix") << "the capture stays for later";
}

} // namespace
