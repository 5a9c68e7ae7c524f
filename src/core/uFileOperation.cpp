#include "uFileOperation.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "uKiv.h"

namespace {

constexpr std::uint32_t HeaderPayload = 260;
constexpr std::uint32_t RecordPayload = 4609;

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAllFd(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& path) {
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// A hidden temporary file with mode 0600 beside `path`; -1 when it cannot be made.
int MakeTemporary(const std::string& path, std::string& tempPath) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    tempPath = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd >= 0)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    return fd;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Opens and locks a file exclusively without blocking; -1 when either fails.
int OpenLocked(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TFileOperation::~TFileOperation() { CloseFile(); }

int TFileOperation::OpenFile(const std::string& path, int mode) {
    CloseFile();
    if (mode != ModeRead && mode != ModeWrite)
        return -1;
    fd_ = OpenLocked(path, mode == ModeRead ? O_RDONLY : O_WRONLY);
    writeFailed_ = false;
    return fd_;
}

int TFileOperation::CreateReplacement(const std::string& path, bool mustExist) {
    CloseFile();
    writeFailed_ = false;
    if (Exists(path)) {
        // Hold the old file's lock while its replacement is written, so no other copy reads or writes it.
        lockFd_ = OpenLocked(path, O_RDONLY);
        if (lockFd_ < 0)
            return -1;
    } else if (mustExist) {
        return -1;
    }
    std::string temp;
    const int fd = MakeTemporary(path, temp);
    if (fd < 0) {
        if (lockFd_ >= 0)
            ::close(lockFd_);
        lockFd_ = -1;
        return -1;
    }
    fd_ = fd;
    tempPath_ = temp;
    targetPath_ = path;
    return fd_;
}

bool TFileOperation::CommitFile() {
    if (fd_ < 0 || tempPath_.empty())
        return false;
    bool ok = !writeFailed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok)
        ok = ::rename(tempPath_.c_str(), targetPath_.c_str()) == 0;
    if (ok)
        SyncFolder(targetPath_);
    else
        ::unlink(tempPath_.c_str());
    tempPath_.clear();
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
    return ok;
}

int TFileOperation::CloseFile() {
    const int handle = fd_;
    if (fd_ >= 0 && ::close(fd_) != 0)
        writeFailed_ = true;
    fd_ = -1;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
    return handle;
}

bool TFileOperation::AtEnd() const {
    if (fd_ < 0)
        return true;
    struct stat st {};
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    return ::fstat(fd_, &st) != 0 || pos < 0 || pos >= st.st_size;
}

int TFileOperation::ReadBlock(std::string_view password, void* destination, std::size_t capacity) {
    if (fd_ < 0)
        return BlockDamaged;
    unsigned char frame[4];
    if (!ReadAll(fd_, frame, sizeof frame))
        return BlockDamaged;
    const std::uint32_t size = static_cast<std::uint32_t>(frame[0]) | static_cast<std::uint32_t>(frame[1]) << 8 |
                               static_cast<std::uint32_t>(frame[2]) << 16 | static_cast<std::uint32_t>(frame[3]) << 24;

    // The framed length must lie within the file.
    struct stat st {};
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (::fstat(fd_, &st) != 0 || pos < 0 || size < 4 || static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(st.st_size - pos))
        return BlockDamaged;

    std::vector<unsigned char> block(size);
    if (!ReadAll(fd_, block.data(), size))
        return BlockDamaged;
    const std::uint32_t payload = TKIV::StoredLength(block.data(), block.size());
    if ((payload != HeaderPayload && payload != RecordPayload) || payload > capacity)
        return BlockDamaged;

    TKIV kiv;
    const int decoded = kiv.Decode(block.data(), block.size(), destination, capacity, password);
    if (decoded == TKIV::WrongPassword)
        return BlockWrongPassword;
    return decoded < 0 ? BlockDamaged : BlockOk;
}

int TFileOperation::WriteBlock(std::string_view password, const void* data, std::uint32_t length) {
    std::vector<unsigned char> coded(TKIV::MaxEncodedSize(length));
    TKIV kiv;
    const int size = kiv.Encode(length, data, password, coded.data(), coded.size());
    if (size < 0)
        return BlockWriteFailed;
    const auto s = static_cast<std::uint32_t>(size);
    const unsigned char frame[4] = {static_cast<unsigned char>(s), static_cast<unsigned char>(s >> 8),
                                    static_cast<unsigned char>(s >> 16), static_cast<unsigned char>(s >> 24)};
    if (!WriteAll(frame, sizeof frame))
        return BlockWriteFailed;
    if (!WriteAll(coded.data(), s))
        return BlockWriteFailed;
    return BlockOk;
}

bool TFileOperation::WriteAll(const void* data, std::size_t size) {
    if (fd_ < 0 || !WriteAllFd(fd_, data, size)) {
        writeFailed_ = true;
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode, bool keepExistingMode) {
    mode_t finalMode = static_cast<mode_t>(mode);
    struct stat old {};
    if (keepExistingMode && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        finalMode = old.st_mode & 07777;
    std::string temp;
    const int fd = MakeTemporary(path, temp);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, finalMode) == 0 && WriteAllFd(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(path);
    return true;
}

bool CopyFileAtomic(const std::string& from, const std::string& to) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return WriteFileAtomic(to, bytes);
}
