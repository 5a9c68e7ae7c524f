// For the site dialogs' tests: a temporary program home with the shipped Korean language file, a user
// logged in with a data file of sites, a message recorder that can act while a box is up, and a main
// window as the site dialogs see it.
#pragma once

#include "DialogTestSupport.h"
#include "TestHome.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uDataOperation.h"
#include "uFormTexts.h"
#include "uListItem.h"
#include "uMessageService.h"
#include "uProgramEnd.h"
#include "uSiteDialogHost.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// UTF-8 source text as code-page bytes.
inline std::string Cp(const std::string& utf8) {
    return CodePage::Current().FromUtf8(utf8).value();
}

// The main window as the site dialogs see it: answers the password prompt from a queue (none left:
// cancelled), and counts the refreshes after saves.
class FakeSiteHost : public SiteDialogHost {
public:
    bool hidden = true;
    std::deque<bool> promptAnswers;
    std::function<void()> whilePromptIsUp; // runs while the prompt is up, before it answers
    int prompts = 0;
    int saved = 0;
    std::vector<std::string> opened; // the addresses of the sites opened
    std::function<int(QDialog&)> runModal; // runs a dialog the list opens; none: cancelled

    bool PasswordsHidden() const override { return hidden; }
    bool AskMasterPassword(QWidget*) override {
        ++prompts;
        if (whilePromptIsUp)
            whilePromptIsUp();
        if (promptAnswers.empty())
            return false;
        const bool answer = promptAnswers.front();
        promptAnswers.pop_front();
        return answer;
    }
    int RunModal(QDialog& dialog) override { return runModal ? runModal(dialog) : QDialog::Rejected; }
    void SitesSaved() override { ++saved; }
    void OpenSite(const std::string& url) override { opened.push_back(url); }
};

// Types the text into the widget key by key, as a keyboard (or input method) would deliver it.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

class SitesTest : public DialogTest {
protected:
    std::string DataFile(const std::string& id) const { return home_.Home() + "UserData/" + id + ".pwd"; }

    // Writes `id`'s data file with the sites and logs `state` in as that user.
    void LogIn(const std::string& id, const std::string& password, const std::vector<Site>& sites) {
        SiteTableList table;
        for (const Site& s : sites)
            table.Append(Record(s));
        RecFileHeader header = MakeFileHeader(0);
        ASSERT_TRUE(WriteDataFile(DataFile(id), password, table, header, false));
        state.UserInfo = {password, id};
        state.Config = RecConfig{};
        state.Config.CreateBackup = false;
        state.Config.SaveFolder = home_.Home() + "UserData/";
        state.DataFilePath = state.MakeDataFilePath();
        ClearSiteTable(state);
        ASSERT_TRUE(TDataOperation(state).LoadData(state.DataFilePath, password, state.FileHeader));
    }

    static std::unique_ptr<RecSite> Record(const Site& s) {
        std::unique_ptr<RecSite> r = NewSite();
        r->setUrl(s.url);
        r->setId(s.id);
        r->setPwd(s.pwd);
        r->setDescription(s.description);
        r->NoPopup = s.noPopup ? 1 : 0;
        return r;
    }

    // The sites of the logged-in user's data file as it is on disk, and of the table in memory.
    std::vector<Site> StoredSites() {
        RecFileHeader header{};
        SiteTableList sites;
        EXPECT_EQ(ReadDataFile(state.DataFilePath, state.UserInfo.Pwd, header, sites).result, LoadOk);
        std::vector<Site> all;
        for (int i = 0; i < sites.Count(); ++i)
            all.push_back(SiteOf(sites.At(i)));
        return all;
    }
    std::vector<Site> TableSites() const {
        std::vector<Site> all;
        for (int i = 0; i < state.SiteTable.Count(); ++i)
            all.push_back(SiteOf(state.SiteTable.At(i)));
        return all;
    }

    // An editor in `mode`, given what its opener gives before showing, then shown.
    std::unique_ptr<TFListItem> Open(int mode, const std::function<void(TFListItem&)>& opener = {}) {
        auto editor = std::make_unique<TFListItem>(state, host, nullptr);
        editor->Mode = mode;
        if (opener)
            opener(*editor);
        editor->show();
        editor->activateWindow();
        QCoreApplication::processEvents();
        return editor;
    }

    FakeSiteHost host;
};
