// A private temporary folder for a fuzz target that writes files: made once per process, removed with
// its contents when the process ends. It lies in memory (/dev/shm) where there is such a folder: the
// atomic writes flush every file to its disk, which in memory costs nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::string& FuzzTempFolder() {
    struct Folder {
        std::string path;
        Folder() {
            const std::filesystem::path base = ::access("/dev/shm", W_OK | X_OK) == 0
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            std::string pattern = (base / "vorkey-fuzz-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                std::perror("mkdtemp");
                std::abort();
            }
            path = pattern + "/";
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}
