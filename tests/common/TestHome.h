// A temporary program home and registry for one test: $VORKEY_HOME and $XDG_CONFIG_HOME point into a
// fresh temporary folder for the life of the object; afterwards these and $HOME and $XDG_DATA_HOME
// (which a test may change to see where the program looks without them) are as they were, set or unset.
#pragma once

#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

// The value of an environment variable, or nothing when it is unset.
inline std::optional<std::string> SavedVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Sets the variable to the value, or unsets it for nothing.
inline void RestoreVariable(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

class TestHome {
public:
    TestHome() {
        ::setenv("VORKEY_HOME", Home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
    }
    ~TestHome() {
        for (const Saved& s : saved_)
            RestoreVariable(s.name, s.value);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    // The program home with a trailing "/". It does not exist until a test or the program makes it.
    std::string Home() const { return temp_.Folder() + "home/"; }
    // The registry's configuration folder; made by the registry on its first write.
    std::string Config() const { return temp_.Folder() + "config"; }
    const TempDir& Temp() const { return temp_; }

    // Makes the program home with the given folders in it (for example "Language"), and the
    // configuration folder.
    void MakeFolders(std::initializer_list<const char*> inHome = {}) const {
        std::filesystem::create_directories(Home());
        for (const char* folder : inHome)
            std::filesystem::create_directories(Home() + folder);
        std::filesystem::create_directories(Config());
    }

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // Saved before the temporary folder exists and before anything is set.
    Saved saved_[4] = {{"VORKEY_HOME", SavedVariable("VORKEY_HOME")},
                       {"XDG_CONFIG_HOME", SavedVariable("XDG_CONFIG_HOME")},
                       {"XDG_DATA_HOME", SavedVariable("XDG_DATA_HOME")},
                       {"HOME", SavedVariable("HOME")}};
    TempDir temp_;
};
