/*
 * Thin POSIX wrappers for whole-file reads, existence checks, folder creation and atomic
 * replacement. Reading and the existence tests accept only regular files or folders, and
 * ReplaceFileBytes leaves the write itself to WriteFileAtomic.
 */
#include "uFileBytes.h"

#include "uFileOperation.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::optional<std::string> ReadFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // fstat on the open descriptor checks the file actually being read, so a folder or device
    // named by the path is refused before any read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A read interrupted by a signal is retried; any other error drops the bytes gathered
            // so far.
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

bool RegularFileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty())
        return false;
    if (FolderExists(path))
        return true;
    std::string partial;
    std::size_t pos = 0;
    // Makes each prefix in turn: "/a/b" tries "", then "/a", then "/a/b", and the empty prefix is
    // skipped. EEXIST is accepted because the folder may appear between the check and mkdir.
    while (pos <= path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        partial = path.substr(0, end);
        if (!partial.empty() && !FolderExists(partial)) {
            if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
                return false;
        }
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return FolderExists(path);
}

bool ReplaceFileBytes(const std::string& path, std::string_view bytes, mode_t mode, FileModeRule rule) {
    return WriteFileAtomic(path, bytes, mode, rule == FileModeRule::KeepExisting);
}
