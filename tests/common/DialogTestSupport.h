// What the dialog tests share: a temporary program home with both shipped language files and a message
// recorder that acts while a box is up, the messages shown as "section/key/flags", keys pressed into a
// form, and sites as the tests give and read them.
#pragma once

#include "TempDir.h"
#include "TestHome.h"
#include "uCaption.h"
#include "uGlobal.h"
#include "uMessageService.h"
#include "uProgramEnd.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A message recorder that runs `whileUp` (once) while the next box is up, before it answers.
class ActingRecorder : public MessageRecorder {
public:
    std::function<void()> whileUp;
    int Show(const MessageRequest& request) override {
        if (whileUp) {
            auto act = std::move(whileUp);
            whileUp = nullptr;
            act();
        }
        return MessageRecorder::Show(request);
    }
};

// The messages the recorder has shown since the last call, as "section/key/flags"; it forgets them.
inline std::vector<std::string> TakeShownMessages(MessageRecorder& recorder) {
    std::vector<std::string> seen;
    for (const MessageRequest& m : recorder.shown)
        seen.push_back(m.section + "/" + m.key + "/" + std::to_string(m.flags));
    recorder.shown.clear();
    return seen;
}

// One site as the tests give and read it.
struct Site {
    std::string url, id, pwd, description;
    bool noPopup = false;
    bool operator==(const Site&) const = default;
};

inline void PrintTo(const Site& s, std::ostream* os) {
    *os << "{" << s.url << ", " << s.id << ", " << s.pwd << ", " << s.description << ", " << s.noPopup << "}";
}

inline Site SiteOf(const RecSite& r) {
    return {r.url(), r.id(), r.pwd(), r.description(), r.NoPopup != 0};
}

// A key pressed in the widget (the form sees it first).
inline void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// A program home with "UserData", both language files (Korean chosen) and an empty "Vorkey.ini"; message
// boxes go to the recorder.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_.MakeFolders({"UserData", "Language"});
        for (const char* language : {"Korean.ini", "English.ini"})
            std::filesystem::copy_file(std::string(VORKEY_SOURCE_DIR) + "/resources/Language/" + language,
                                       home_.Home() + "Language/" + language);
        WriteBytes(home_.Home() + "Vorkey.ini", "");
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

    // The messages shown since the last call, as "section/key/flags".
    std::vector<std::string> Shown() { return TakeShownMessages(messages); }

    TestHome home_;
    ActingRecorder messages;
    LoginState state;
};
