// A fixture for tests that start browser sessions: the temporary-files folder and the home folder are
// folders of the test (empty again afterwards when the session cleaned up), with a stand-in extension
// and bridge, and helpers for scripts that play the browser.
#pragma once

#include "TempDir.h"
#include "uCliBrowserSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"TMPDIR", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        ::setenv("TMPDIR", tmp_.Path().c_str(), 1);
        ::setenv("HOME", home_.Path().c_str(), 1);
        WriteBytes(extension_.File("manifest.json"), R"({"manifest_version": 3, "name": "stub", "version": "1"})");
        bridge_ = Script("bridge", "exec cat >/dev/null\n");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // An executable shell script in the test's folder.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = files_.File(name);
        WriteBytes(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    TBrowserOptions Options(const std::string& browser) const {
        TBrowserOptions options;
        options.browser = QString::fromStdString(browser);
        options.headless = true;
        options.extensionFolder = QString::fromStdString(extension_.Path().string());
        options.bridgePath = QString::fromStdString(bridge_);
        return options;
    }

    TempDir files_;     // scripts of the test
    TempDir tmp_;       // $TMPDIR while the test runs
    TempDir home_;      // $HOME while the test runs
    TempDir extension_; // a stand-in extension: a manifest and nothing else
    std::string bridge_;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
