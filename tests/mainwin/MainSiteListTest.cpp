// The main window with the site list: the list opens from its action, its rows act on their own
// records, its double-click opens the site through the window's opener, and a log-out under the open
// list closes it as Cancel.
#include "MainWinFixture.h"

#include "uList.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};
const SiteSpec Mail2{"http://mail.example/login", "bob", "pw-b", "Mail of Bob"};
const SiteSpec Key{"shop.example", "cat", "pw-c", "Shop"};

// Answers the site list: shows it, then acts on it as a user would.
DialogAnswer ListAnswer(std::function<void(TFList&)> act) {
    return [act](QDialog& dialog) {
        auto& list = dynamic_cast<TFList&>(dialog);
        list.show();
        act(list);
        return list.result();
    };
}

void SelectRow(TFList& list, int row) {
    list.ListView->clearSelection();
    list.ListView->topLevelItem(row)->setSelected(true);
}

class MainSiteList : public MainWinTest {
protected:
    std::string DataFile(const std::string& id) const { return Home() + "UserData/" + id + ".pwd"; }
    std::vector<std::string> StoredIds(const std::string& id, const std::string& password) {
        RecFileHeader header{};
        SiteTableList sites;
        EXPECT_EQ(ReadDataFile(DataFile(id), password, header, sites).result, LoadOk);
        std::vector<std::string> ids;
        for (int i = 0; i < sites.Count(); ++i)
            ids.push_back(sites.At(i).id());
        return ids;
    }
};

TEST_F(MainSiteList, TheListDeletesItsRowsOwnSiteAndOpensSitesThroughTheWindow) {
    MakeUser("kim", "pw", {Mail, Key, Mail2}, {}, true);
    TFVorkey& w = Start();
    EXPECT_TRUE(w.ActionSiteList->isEnabled());
    log.answers.push_back(ListAnswer([&](TFList& list) {
        SelectRow(list, 2); // the second site of the one address
        messages.answers = {IdYes};
        list.btnDelClick();
        SelectRow(list, 1);
        list.ListViewDblClick(); // a domain key opens with "www."
        list.btnOkayClick();
    }));
    w.ActionSiteList->trigger();
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FList"});
    EXPECT_EQ(StoredIds("kim", "pw"), (std::vector<std::string>{"ann", "cat"}));
    EXPECT_EQ(log.browsed, std::vector<std::string>{"http://www.shop.example"});
}

TEST_F(MainSiteList, ALogOutUnderTheOpenListClosesItAndItSavesNothing) {
    MakeUser("lee", "pw2", {});
    MakeUser(
        "kim", "pw", {Mail, Key},
        [](RecConfig& config) {
            config.AutoExit = true;
            config.AutoExitTime = 1;
        },
        true);
    const std::string kimFile = ReadBytes(DataFile("kim"));
    TFVorkey& w = Start();
    int resultAfterLogOut = -1;
    log.answers.push_back(ListAnswer([&](TFList& list) {
        SelectRow(list, 0);
        log.answers.push_back(LoginAnswer("lee", "pw2"));
        w.TimerTimer();
        resultAfterLogOut = list.result();
        EXPECT_FALSE(list.isVisible());
        messages.answers = {IdYes};
        list.btnDelClick(); // too late
        list.ListViewColumnClick(1);
    }));
    w.ActionSiteList->trigger();
    EXPECT_EQ(log.dialogs, (std::vector<std::string>{"FList", "FStart"}));
    EXPECT_EQ(resultAfterLogOut, QDialog::Rejected);
    EXPECT_EQ(state.UserInfo.Id, "lee");
    EXPECT_EQ(ReadBytes(DataFile("kim")), kimFile);
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
