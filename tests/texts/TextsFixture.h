// A temporary program home with its own language file, and a message recorder in place of the boxes.
#pragma once

#include "TestHome.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uMessageService.h"

#include <gtest/gtest.h>

#include <string>

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_.MakeFolders({"Language"});
        languageName_ = "Test.ini";
        BindLanguageName(&languageName_);
        LangCharset = 0;
        LangFontName.clear();
        SetMessageTitleProvider(nullptr);
        SetMessageService(&recorder_);
    }

    void TearDown() override {
        SetMessageService(nullptr);
        SetMessageTitleProvider(nullptr);
        BindLanguageName(nullptr);
        LangCharset = 0;
        LangFontName.clear();
    }

    // Writes the language file "Test.ini" (or another name) with the given code-page bytes.
    void WriteLanguage(const std::string& bytes, const std::string& name = "Test.ini") {
        WriteBytes(home_.Home() + "Language/" + name, bytes);
    }

    // UTF-8 source text in the code page of the run (949).
    static std::string Cp(const std::string& utf8) { return CodePage::Current().FromUtf8(utf8).value(); }

    TestHome home_;
    std::string languageName_;
    MessageRecorder recorder_;
};
