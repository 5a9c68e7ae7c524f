// For the data-file wizard's tests: a temporary program home with a language file, a user logged in with
// a data file of sites, a message recorder that can act while a box is up, a host that answers the
// wizard's dialogs and file choosers from queues, and data files made block by block with the core.
#pragma once

#include "DialogTestSupport.h"
#include "TestHome.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uDataOperation.h"
#include "uFileOperation.h"
#include "uFileWiz.h"
#include "uFileWizCngName.h"
#include "uFileWizDupli.h"
#include "uFileWizHost.h"
#include "uFormTexts.h"
#include "uMessageService.h"
#include "uProgramEnd.h"
#include "uSiteMerge.h"
#include "uSiteTransfer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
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

// The main window as the wizard sees it: modal dialogs answered from a queue (none left: cancelled),
// file and folder choosers from queues of their own.
class FakeWizHost : public FileWizHost {
public:
    std::deque<std::function<int(QDialog&)>> answers;
    std::vector<std::string> dialogs; // object names of the dialogs run, in order
    std::deque<QString> files, folders;
    std::vector<QString> fileTitles, fileFilters, folderTitles;

    int RunModal(QDialog& dialog) override {
        dialogs.push_back(dialog.objectName().toStdString());
        if (answers.empty())
            return QDialog::Rejected;
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer(dialog);
    }
    QString ChooseFile(QWidget*, const QString& title, const QString& filter, const QString&) override {
        fileTitles.push_back(title);
        fileFilters.push_back(filter);
        if (files.empty())
            return {};
        QString next = files.front();
        files.pop_front();
        return next;
    }
    QString ChooseFolder(QWidget*, const QString& title, const QString&) override {
        folderTitles.push_back(title);
        if (folders.empty())
            return {};
        QString next = folders.front();
        folders.pop_front();
        return next;
    }
};

// Answers a duplicate dialog: `act` presses its buttons as a user would.
inline std::function<int(QDialog&)> OnDupli(std::function<void(TFFileWizDupli&)> act) {
    return [act](QDialog& dialog) {
        auto& dupli = dynamic_cast<TFFileWizDupli&>(dialog);
        dupli.show();
        act(dupli);
        return dupli.result();
    };
}

// Answers a URL-change dialog: types the address, presses OK (or `act` does what it wants).
inline std::function<int(QDialog&)> OnCngName(std::function<void(TFFileWizCngName&)> act) {
    return [act](QDialog& dialog) {
        auto& cng = dynamic_cast<TFFileWizCngName&>(dialog);
        cng.show();
        act(cng);
        return cng.result();
    };
}

inline std::unique_ptr<RecSite> Record(const Site& s) {
    std::unique_ptr<RecSite> r = NewSite();
    r->setUrl(s.url);
    r->setId(s.id);
    r->setPwd(s.pwd);
    r->setDescription(s.description);
    r->NoPopup = s.noPopup ? 1 : 0;
    return r;
}

inline SiteTableList TableOf(const std::vector<Site>& sites) {
    SiteTableList table;
    for (const Site& s : sites)
        table.Append(Record(s));
    return table;
}

inline std::vector<Site> SitesOf(const SiteTableList& table) {
    std::vector<Site> all;
    for (int i = 0; i < table.Count(); ++i)
        all.push_back(SiteOf(table.At(i)));
    return all;
}

// The whole record as bytes, every byte of its fields included.
inline std::string RecordBytes(const RecSite& site) {
    return std::string(reinterpret_cast<const char*>(&site), sizeof(RecSite));
}

class WizardTest : public DialogTest {
protected:
    std::string DataFolder() const { return home_.Home() + "UserData/"; }
    std::string DataFile(const std::string& id) const { return DataFolder() + id + ".pwd"; }
    std::string Temp(const std::string& name) const { return home_.Temp().File(name); }

    // Writes `id`'s data file with the sites and logs `state` in as that user.
    void LogIn(const std::string& id, const std::string& password, const std::vector<Site>& sites,
               bool backup = false) {
        SiteTableList table = TableOf(sites);
        RecFileHeader header = MakeFileHeader(0);
        ASSERT_TRUE(WriteDataFile(DataFile(id), password, table, header, false));
        LogInExisting(id, password, backup);
    }
    // Logs `state` in as `id`, whose data file exists.
    void LogInExisting(const std::string& id, const std::string& password, bool backup = false) {
        state.UserInfo = {password, id};
        state.Config = RecConfig{};
        state.Config.CreateBackup = backup;
        state.Config.SaveFolder = DataFolder();
        state.DataFilePath = state.MakeDataFilePath();
        ClearSiteTable(state);
        ASSERT_TRUE(TDataOperation(state).LoadData(state.DataFilePath, password, state.FileHeader));
    }

    // `other` logged in as the same user with a copy of the user's data file in a folder of its own
    // (Temp("cli")), as the command line's core path would work on it.
    void LogInCopyElsewhere(LoginState& other, const std::string& id, const std::string& password) {
        std::filesystem::create_directories(Temp("cli"));
        other.UserInfo = {password, id};
        other.Config.CreateBackup = false;
        other.Config.SaveFolder = Temp("cli") + "/";
        other.DataFilePath = other.MakeDataFilePath();
        std::filesystem::copy_file(DataFile(id), other.DataFilePath);
        ASSERT_TRUE(TDataOperation(other).LoadData(other.DataFilePath, password, other.FileHeader));
    }

    // A data file of sites at `path` under `password`, with `header` as its header (count set by the
    // writer).
    static void MakeFile(const std::string& path, const std::string& password, const std::vector<Site>& sites,
                         RecFileHeader header = MakeFileHeader(0)) {
        SiteTableList table = TableOf(sites);
        ASSERT_TRUE(WriteDataFile(path, password, table, header, false));
    }

    // The sites of a data file on disk.
    static std::vector<Site> FileSites(const std::string& path, const std::string& password) {
        RecFileHeader header{};
        SiteTableList sites;
        EXPECT_EQ(ReadSiteFile(path, password, header, sites), TransferOk) << path;
        return SitesOf(sites);
    }
    std::vector<Site> TableSites() const { return SitesOf(state.SiteTable); }

    std::unique_ptr<TFFileWiz> Open() {
        auto wizard = std::make_unique<TFFileWiz>(state, host, nullptr);
        wizard->show();
        wizard->activateWindow();
        QCoreApplication::processEvents();
        return wizard;
    }

    // Chooses the task of page 0 and goes to its page.
    static void Choose(TFFileWiz& w, QRadioButton* task) {
        task->click();
        w.btnNextClick();
    }
    // Next on the page; a page that validates runs its operation to its end.
    static void NextAndRun(TFFileWiz& w) {
        w.btnNextClick();
        if (w.CurrentPage() == TFFileWiz::PageProgressIndex)
            w.RunOperationToEnd();
    }

    FakeWizHost host;
};
