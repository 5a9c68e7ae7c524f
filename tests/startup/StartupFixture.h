// A temporary program home (settings file, "UserData/", the shipped Korean language file) and
// registry, a message recorder, a login state and a fake main window for the start-up tests.
#pragma once

#include "../platform/PlatformTestEnv.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uConfig.h"
#include "uDataOperation.h"
#include "uMainWindowLink.h"
#include "uMessageService.h"
#include "uProfile.h"
#include "uProgramEnd.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The banner as the login dialog sees it: the picture file it names and the clicks it was told of.
class FakeBanner : public BannerLink {
public:
    std::string BannerPicture() const override { return picture; }
    void BannerClick() override { ++clicks; }
    std::string picture;
    int clicks = 0;
};

// The main window as the dialogs see it: a fixed place, the last login text it was given and its banner.
class FakeMainWindow : public MainWindowLink {
public:
    BannerLink* DialogBanner() override { return &banner; }
    FakeBanner banner;
    int Top() const override { return 100; }
    int Left() const override { return 200; }
    int Width() const override { return 232; }
    void SetLoginStatus(const std::string& text) override {
        status = text;
        ++statusCalls;
    }
    std::string status;
    int statusCalls = 0;
};

// UTF-8 source text as code-page bytes.
inline std::string Cp(const std::string& utf8) { return CodePage::Current().FromUtf8(utf8).value(); }

// Types the text into the widget key by key, as a keyboard (or input method) would deliver it.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(env.Home() + "UserData");
        std::filesystem::create_directories(env.Home() + "Language");
        std::filesystem::copy_file(std::string(VORKEY_SOURCE_DIR) + "/resources/Language/Korean.ini",
                                   env.Home() + "Language/Korean.ini");
        WriteBytes(Ini(), "");
        state.LanguageIniName = "Korean.ini";
        BindLanguageName(&state.LanguageIniName);
        SetMessageService(&messages);
        ResetProgramEnd();
    }
    void TearDown() override {
        ResetProgramEnd();
        SetMessageService(nullptr);
        BindLanguageName(nullptr);
    }

    std::string Ini() const { return env.Home() + "Vorkey.ini"; }
    std::string DataFile(const std::string& id) const { return env.Home() + "UserData/" + id + ".pwd"; }
    // Another program (a second copy, the command line) reads alice's file with "alice-pw" and saves it
    // with one more site, under `newPassword`.
    void AnotherProgramAdds(const std::string& url, const std::string& newPassword = "alice-pw") {
        LoginState other;
        other.UserInfo = {"alice-pw", "alice"};
        other.Config.CreateBackup = false;
        other.DataFilePath = DataFile("alice");
        ASSERT_TRUE(TDataOperation(other).LoadData(other.DataFilePath, "alice-pw", other.FileHeader));
        auto site = NewSite();
        site->setUrl(url);
        other.SiteTable.Append(std::move(site));
        other.UserInfo.Pwd = newPassword;
        ASSERT_TRUE(TDataOperation(other).SaveData());
    }

    // Registers a user: a settings section with the display name and a data file with the sites
    // (URL, ID, password each) and the header mark.
    void AddUser(const std::string& id, const std::string& password, const std::string& name,
                 const std::vector<std::string>& urls = {}, int headerMark = 1) {
        ASSERT_TRUE(ProfileWriteString(Ini(), id, "Name", name));
        SiteTableList sites;
        for (const std::string& url : urls) {
            auto site = NewSite();
            site->setUrl(url);
            site->setId("user-of-" + url);
            site->setPwd("pw-of-" + url);
            sites.Append(std::move(site));
        }
        RecFileHeader header = MakeFileHeader(0);
        header.HeaderMark = headerMark;
        ASSERT_TRUE(WriteDataFile(DataFile(id), password, sites, header, false));
    }

    // Logs `state` in as a registered user, as a finished login leaves it.
    void LogIn(const std::string& id, const std::string& password) {
        state.UserInfo = {password, id};
        TConfig config(state, &main);
        config.SetDefault(state.Config);
        config.LoadConfig(state.Config);
        state.DataFilePath = state.MakeDataFilePath();
        ASSERT_TRUE(TDataOperation(state).LoadData(state.DataFilePath, password, state.FileHeader));
        state.UserList = ProfileSectionNames(Ini());
    }

    // The messages shown since the last call, as "section/key/flags".
    std::vector<std::string> Shown() {
        std::vector<std::string> seen;
        for (const MessageRequest& m : messages.shown)
            seen.push_back(m.section + "/" + m.key + "/" + std::to_string(m.flags));
        messages.shown.clear();
        return seen;
    }

    // Whether the data file opens with the password; its header and sites when it does.
    bool Opens(const std::string& path, const std::string& password, RecFileHeader* header = nullptr,
               int* count = nullptr) {
        RecFileHeader h{};
        SiteTableList sites;
        if (ReadDataFile(path, password, h, sites).result != LoadOk)
            return false;
        if (header)
            *header = h;
        if (count)
            *count = sites.Count();
        return true;
    }

    TestEnvironment env;
    MessageRecorder messages;
    LoginState state;
    FakeMainWindow main;
};
