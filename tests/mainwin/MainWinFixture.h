// For the main window's tests: a temporary program home laid out as on a first start and a registry of
// its own, a message recorder in place of the boxes, and desktop seams that answer the window's modal
// dialogs from a queue, record what would be opened or dragged, stand in for the notification area and
// give the tracker an in-memory browser (empty unless a test opens windows in it).
#pragma once

#include "TestHome.h"
#include "uCodePage.h"
#include "uConfig.h"
#include "uDataOperation.h"
#include "uFormTexts.h"
#include "uMain.h"
#include "uMemoryBrowser.h"
#include "uMessageService.h"
#include "uNewUser.h"
#include "uProgramEnd.h"
#include "uProgramHome.h"
#include "uStart.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakeTray : public TrayIconHost {
public:
    explicit FakeTray(bool* shown) : shown_(shown) {}
    void Show(const QIcon&, const QString& tip, QMenu*) override {
        *shown_ = true;
        tip_ = tip;
    }
    void Remove() override { *shown_ = false; }
    bool Shown() const override { return *shown_; }
    void SetTip(const QString& tip) override { tip_ = tip; }

private:
    bool* shown_;
    QString tip_;
};

using DialogAnswer = std::function<int(QDialog&)>;

// What the seams saw. Owned by the test, so that it outlives the window.
struct SeamLog {
    std::deque<DialogAnswer> answers; // one per modal dialog, front first; none left answers Rejected
    std::vector<std::string> dialogs; // object names of the dialogs run, in order
    std::vector<std::string> browsed; // pages opened, as encoded URLs
    std::vector<std::string> dragged; // texts dragged out, as code-page bytes
    bool trayShown = false;
    bool trayAvailable = true;
    TMemoryBrowserModel browser; // the browser windows the tracker follows
    int browserConnections = -1; // as a real browser reports them; -1: the in-memory browser
    MainSeams* seams = nullptr;  // the window's seams, while it has them
};

class FakeSeams : public MainSeams {
public:
    explicit FakeSeams(SeamLog& log) : log_(log) { log_.seams = this; }
    ~FakeSeams() override { log_.seams = nullptr; }
    int Exec(QDialog& dialog) override {
        log_.dialogs.push_back(dialog.objectName().toStdString());
        if (log_.answers.empty())
            return QDialog::Rejected;
        DialogAnswer answer = std::move(log_.answers.front());
        log_.answers.pop_front();
        return answer(dialog);
    }
    void OpenPage(const QUrl& page) override {
        log_.browsed.push_back(page.toString(QUrl::FullyEncoded).toStdString());
    }
    bool TrayAvailable() const override { return log_.trayAvailable; }
    std::unique_ptr<TrayIconHost> CreateTrayIcon() override { return std::make_unique<FakeTray>(&log_.trayShown); }
    void DragText(QWidget*, const std::string& bytes) override { log_.dragged.push_back(bytes); }
    IBrowserPlatform& BrowserPlatform() override { return log_.browser; }
    int BrowserConnections() override { return log_.browserConnections; }

private:
    SeamLog& log_;
};

// UTF-8 source text as code-page bytes.
inline std::string Cp(const char* utf8) {
    return CodePage::Current().FromUtf8(utf8).value();
}

// Answers the new-user dialog as a user filling it in and pressing OK would.
inline DialogAnswer NewUserAnswer(std::string id, std::string name, std::string password) {
    return [=](QDialog& dialog) {
        auto& form = dynamic_cast<TFNewUser&>(dialog);
        form.eUserId->setText(ToQString(id));
        form.eUserName->setText(ToQString(name));
        form.eUserPwd->setText(ToQString(password));
        form.eUserRepwd->setText(ToQString(password));
        form.btnOkayClick();
        return form.result();
    };
}

// Answers the login dialog with an ID and a password and OK.
inline DialogAnswer LoginAnswer(std::string id, std::string password) {
    return [=](QDialog& dialog) {
        auto& form = dynamic_cast<TFStart&>(dialog);
        form.cbUserId->setEditText(ToQString(id));
        form.eUserPwd->setText(ToQString(password));
        form.btnOkayClick();
        return form.result();
    };
}

inline DialogAnswer Cancel() {
    return [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
}

struct SiteSpec {
    std::string url, id, pwd, description;
    bool noPopup = false;
};

class MainWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PrepareProgramHome());
        SetMessageService(&messages);
        ResetProgramEnd();
    }

    void TearDown() override {
        window.reset();
        ResetProgramEnd();
        SetMessageService(nullptr);
    }

    // Creates the window; its construction runs the start-up sequence.
    TFVorkey& Start() {
        window = std::make_unique<TFVorkey>(state, std::make_unique<FakeSeams>(log));
        return *window;
    }

    // Registers a user with a data file holding `sites`; `adjust` may change the settings first.
    // With `autoLogin`, the user is the last-used one and the password is stored for the next start.
    void MakeUser(const std::string& id, const std::string& password, const std::vector<SiteSpec>& sites = {},
                  const std::function<void(RecConfig&)>& adjust = {}, bool autoLogin = false) {
        LoginState s;
        s.UserInfo.Id = id;
        s.UserInfo.Pwd = password;
        s.Config.Name = "Name of " + id;
        TConfig config(s);
        config.SetDefault(s.Config);
        if (adjust)
            adjust(s.Config);
        s.DataFilePath = s.MakeDataFilePath();
        TDataOperation data(s);
        ASSERT_TRUE(data.CreateDataFile());
        for (const SiteSpec& wanted : sites) {
            std::unique_ptr<RecSite> site = NewSite();
            site->setUrl(wanted.url);
            site->setId(wanted.id);
            site->setPwd(wanted.pwd);
            site->setDescription(wanted.description);
            site->NoPopup = wanted.noPopup ? 1 : 0;
            s.SiteTable.Append(std::move(site));
        }
        ASSERT_TRUE(data.SaveData());
        ASSERT_TRUE(config.SaveConfig(s.Config));
        if (autoLogin) {
            ASSERT_TRUE(config.WriteLastUsedId());
            ASSERT_TRUE(config.WriteAutoPassword(password));
        }
    }

    // The settings a fresh state reads for `id`.
    RecConfig StoredConfig(const std::string& id) {
        LoginState s;
        s.UserInfo.Id = id;
        TConfig(s).LoadConfig(s.Config);
        return s.Config;
    }
    std::string StoredLastUsedId() {
        LoginState s;
        return TConfig(s).ReadLastUsedId();
    }
    std::string StoredAutoPassword() {
        LoginState s;
        return TConfig(s).ReadAutoPassword();
    }
    std::string Home() const { return ProgramHome(); }

    // The keys of the messages shown so far.
    std::vector<std::string> MessageKeys() const {
        std::vector<std::string> keys;
        for (const MessageRequest& m : messages.shown)
            keys.push_back(m.key);
        return keys;
    }

    static std::optional<std::string> Saved(const char* name) { return SavedVariable(name); }
    static void Restore(const char* name, const std::optional<std::string>& value) { RestoreVariable(name, value); }

    TestHome testHome_;
    const std::filesystem::path temp_ = testHome_.Temp().Path(); // holds the program home and the registry
    MessageRecorder messages;
    SeamLog log;
    LoginState state;
    std::unique_ptr<TFVorkey> window;
};
