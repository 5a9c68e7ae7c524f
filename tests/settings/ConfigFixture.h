// For the settings dialog's tests: a temporary program home with a shipped language file, users with
// settings and data files, a message recorder that can act while a box is up, and a main window as the
// settings dialog sees it.
#pragma once

#include "DialogTestSupport.h"
#include "TestHome.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uConfig.h"
#include "uConfigDialogHost.h"
#include "uConfigForm.h"
#include "uDataOperation.h"
#include "uFormTexts.h"
#include "uMessageService.h"
#include "uProgramEnd.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// UTF-8 source text as code-page bytes.
inline std::string Cp(const std::string& utf8) {
    return CodePage::Current().FromUtf8(utf8).value();
}

// The main window as the settings dialog sees it: the mode switch inverts the mode and saves the
// settings as ActionManual does; the folder chooser answers from a queue (none left: cancelled).
class FakeConfigHost : public ConfigDialogHost {
public:
    explicit FakeConfigHost(LoginState& state) : state_(state) {}

    int toggles = 0;
    int pageShown = 0;
    std::vector<std::string> status;
    std::deque<std::optional<std::string>> folders;
    std::vector<std::string> chooserCaptions;
    std::function<void()> whileChooserUp; // runs while the chooser is up, before it answers

    int Top() const override { return 10; }
    int Left() const override { return 20; }
    int Width() const override { return 232; }
    void SetLoginStatus(const std::string& text) override { status.push_back(text); }
    void ToggleBrowserMode() override {
        ++toggles;
        state_.Config.Automatic = !state_.Config.Automatic;
        TConfig(state_, this).SaveConfig(state_.Config);
    }
    void ShowBrowserPage() override { ++pageShown; }
    std::optional<std::string> ChooseFolder(QWidget*, const std::string& caption, const std::string&) override {
        chooserCaptions.push_back(caption);
        if (whileChooserUp) {
            auto act = std::move(whileChooserUp);
            whileChooserUp = nullptr;
            act();
        }
        if (folders.empty())
            return std::nullopt;
        std::optional<std::string> answer = folders.front();
        folders.pop_front();
        return answer;
    }

private:
    LoginState& state_;
};

// Types the text into the widget key by key.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

class ConfigTest : public DialogTest {
protected:
    std::string Home() const { return home_.Home(); }
    std::string UserData() const { return home_.Home() + "UserData/"; }

    // Registers `id` with a data file of one site in the program's data folder, the settings `adjust`
    // gives, and logs `state` in as that user.
    void LogIn(const std::string& id, const std::string& password, const std::function<void(RecConfig&)>& adjust = {}) {
        MakeUser(id, password, adjust);
        state.UserInfo = {password, id};
        TConfig config(state);
        state.Config = RecConfig{};
        ASSERT_TRUE(config.LoadConfig(state.Config));
        state.DataFilePath = state.MakeDataFilePath();
        ClearSiteTable(state);
        ASSERT_TRUE(TDataOperation(state).LoadData(state.DataFilePath, password, state.FileHeader));
    }

    // Registers a user (settings section and data file) without logging in.
    void MakeUser(const std::string& id, const std::string& password,
                  const std::function<void(RecConfig&)>& adjust = {}) {
        LoginState s;
        s.UserInfo = {password, id};
        TConfig config(s);
        config.SetDefault(s.Config);
        s.Config.Name = "Name of " + id;
        s.Config.CreateBackup = false;
        if (adjust)
            adjust(s.Config);
        s.DataFilePath = s.MakeDataFilePath();
        ASSERT_TRUE(TDataOperation(s).CreateDataFile());
        std::unique_ptr<RecSite> site = NewSite();
        site->setUrl("http://mail.example/login");
        site->setId(id + "-mail");
        site->setPwd("pw-" + id);
        s.SiteTable.Append(std::move(site));
        ASSERT_TRUE(TDataOperation(s).SaveData());
        ASSERT_TRUE(config.SaveConfig(s.Config));
    }

    // Logs `state` in as another user, as the login dialog does after an auto-exit.
    void SwitchUser(const std::string& id, const std::string& password) {
        state.UserInfo = {password, id};
        state.Config = RecConfig{};
        TConfig(state).LoadConfig(state.Config);
        state.DataFilePath = state.MakeDataFilePath();
        ClearSiteTable(state);
        TDataOperation(state).LoadData(state.DataFilePath, password, state.FileHeader);
    }

    // The settings a fresh state reads for `id`.
    RecConfig StoredConfig(const std::string& id) {
        LoginState s;
        s.UserInfo.Id = id;
        TConfig(s).LoadConfig(s.Config);
        return s.Config;
    }
    std::string StoredAutoPassword() {
        LoginState s;
        return TConfig(s).ReadAutoPassword();
    }
    std::string StoredLastUsedId() {
        LoginState s;
        return TConfig(s).ReadLastUsedId();
    }
    bool AutoStartOn() {
        LoginState s;
        return TConfig(s).IsAutoStart();
    }
    // What OK may write: the settings file, the registry and the autostart entry, as bytes.
    std::string Written() {
        const std::string autostart = home_.Config() + "/autostart/vorkey.desktop";
        return ReadBytes(home_.Home() + "Vorkey.ini") + "\n--\n" + ReadBytes(home_.Config() + "/vorkey/registry") +
               "\n--\n" + (std::filesystem::exists(autostart) ? ReadBytes(autostart) : std::string("none"));
    }

    // A dialog for the logged-in user, shown.
    std::unique_ptr<TFConfig> Open() {
        auto dialog = std::make_unique<TFConfig>(state, host, nullptr);
        dialog->show();
        QCoreApplication::processEvents();
        return dialog;
    }

    FakeConfigHost host{state};
};
