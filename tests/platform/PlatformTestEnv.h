// A temporary folder per test, with the program home and the configuration folder pointed into it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorkey-platform-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing "/".
    std::string Folder() const { return path_.string() + "/"; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Points $VORKEY_HOME and $XDG_CONFIG_HOME into a fresh temporary folder for the life of the object;
// afterwards these and $HOME and $XDG_DATA_HOME are as they were.
class TestEnvironment {
public:
    TestEnvironment() {
        for (Saved& s : saved_) {
            const char* value = std::getenv(s.name);
            s.set = value != nullptr;
            s.value = value != nullptr ? value : "";
        }
        ::setenv("VORKEY_HOME", Home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
    }
    ~TestEnvironment() {
        for (const Saved& s : saved_) {
            if (s.set)
                ::setenv(s.name, s.value.c_str(), 1);
            else
                ::unsetenv(s.name);
        }
    }
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;
    std::string Home() const { return temp_.Folder() + "home/"; }
    std::string Config() const { return temp_.Folder() + "config"; }
    const TempFolder& Temp() const { return temp_; }

private:
    struct Saved {
        const char* name;
        bool set = false;
        std::string value;
    };
    Saved saved_[4] = {
        {"VORKEY_HOME", false, {}}, {"XDG_CONFIG_HOME", false, {}}, {"XDG_DATA_HOME", false, {}}, {"HOME", false, {}}};
    TempFolder temp_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned FileMode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}
