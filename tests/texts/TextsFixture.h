// A temporary program home with its own language file, and a message recorder in place of the boxes.
#pragma once

#include "uCaption.h"
#include "uCodePage.h"
#include "uMessageService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorkey-texts-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        std::filesystem::create_directories(home_ / "Language");
        std::filesystem::create_directories(home_ / "config");
        savedHome_ = Saved("VORKEY_HOME");
        savedConfig_ = Saved("XDG_CONFIG_HOME");
        ::setenv("VORKEY_HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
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
        Restore("VORKEY_HOME", savedHome_);
        Restore("XDG_CONFIG_HOME", savedConfig_);
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    // Writes the language file "Test.ini" (or another name) with the given code-page bytes.
    void WriteLanguage(const std::string& bytes, const std::string& name = "Test.ini") {
        std::ofstream out(home_ / "Language" / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // UTF-8 source text in the code page of the run (949).
    static std::string Cp(const std::string& utf8) { return CodePage::Current().FromUtf8(utf8).value(); }

    static std::optional<std::string> Saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::filesystem::path home_;
    std::optional<std::string> savedHome_, savedConfig_;
    std::string languageName_;
    MessageRecorder recorder_;
};
