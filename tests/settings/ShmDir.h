// A temporary folder on the shared-memory file system (/dev/shm), for moves across file systems; removed
// with everything in it afterwards.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ShmDir {
public:
    ShmDir() {
        std::string pattern = "/dev/shm/vorkey-test-XXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && ::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ShmDir() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ShmDir(const ShmDir&) = delete;
    ShmDir& operator=(const ShmDir&) = delete;

    // The folder with a trailing "/"; empty when none could be made.
    std::string Folder() const { return path_.empty() ? std::string() : path_ + "/"; }
    // Whether the folder exists on another file system than `other`.
    bool OtherFileSystemThan(const std::string& other) const {
        struct stat a {};
        struct stat b {};
        return !path_.empty() && ::stat(path_.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 &&
               a.st_dev != b.st_dev;
    }

private:
    std::string path_;
};
