/*
 * Reads a whole file into a string, at most maxBytes of it, and answers empty when opening or any
 * read fails.
 */
#include "uCliSystemFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

std::string ReadSystemFile(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    char buffer[4096];
    bool failed = false;
    // A read can pass maxBytes by up to one buffer. With maxBytes 5000, two reads gather 8192
    // bytes, which the cut below trims to 5000.
    while (bytes.size() < maxBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        // An interrupted read is tried again rather than taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        // A zero return is the end of the file and ends the loop without failing.
        failed = got < 0;
        break;
    }
    ::close(fd);
    if (failed)
        return {};
    if (bytes.size() > maxBytes)
        bytes.resize(maxBytes);
    return bytes;
}
