// The platform tests' temporary folders and program home (from tests/common), and a file's mode bits.
#pragma once

#include "TempDir.h"
#include "TestHome.h"

#include <string>
#include <sys/stat.h>

using TempFolder = TempDir;
using TestEnvironment = TestHome;

inline unsigned FileMode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}
