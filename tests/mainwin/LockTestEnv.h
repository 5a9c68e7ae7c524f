// For the lock dialog and password prompt tests: a temporary program home with its own language file,
// a message recorder in place of the boxes, and a logged-in user.
#pragma once

#include "TestHome.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uGlobal.h"
#include "uMessageService.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

class LockTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        testHome_.MakeFolders({"Language"});
        state_.LanguageIniName = "Test.ini";
        state_.UserInfo.Id = "alice";
        state_.UserInfo.Pwd = Password();
        BindLanguageName(&state_.LanguageIniName);
        SetMessageService(&recorder_);
    }

    void TearDown() override {
        SetMessageService(nullptr);
        BindLanguageName(nullptr);
    }

    // The master password: Latin letters of both cases, a blank and Hangul, as code-page bytes.
    static std::string Password() { return Cp("Ab 비밀1"); }

    // UTF-8 source text in the code page of the run.
    static std::string Cp(const std::string& utf8) { return CodePage::Current().FromUtf8(utf8).value(); }
    static QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

    // Writes the language file "Test.ini" with the given code-page bytes.
    void WriteLanguage(const std::string& bytes) { WriteFile(home_ / "Language" / "Test.ini", bytes); }
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) { WriteBytes(path, bytes); }

    // Runs the dialog modally; `whileOpen` runs inside its event loop once it is showing. Answers the
    // dialog's result. A dialog still open after that is rejected, so a fault cannot hang the test.
    static int ExecWith(QDialog& dialog, const std::function<void()>& whileOpen) {
        QTimer::singleShot(0, &dialog, [&dialog, whileOpen] {
            whileOpen();
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                dialog.reject();
            }
        });
        return dialog.exec();
    }

    // Shows the dialog as the active window, so that focus changes take effect at once.
    static void ShowActive(QDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
    }

    TestHome testHome_;
    const std::filesystem::path home_ = testHome_.Home(); // the program home
    LoginState state_;
    MessageRecorder recorder_;
};
