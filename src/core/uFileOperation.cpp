#include "uFileOperation.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "uKiv.h"

namespace {

constexpr std::uint32_t HeaderPayload = 260;
constexpr std::uint32_t RecordPayload = 4609;
// How often a lock is taken again when the file at the path was replaced while it was being taken.
constexpr int LockAttempts = 8;
// Hidden names are "." + the target's name + "." + this many letters or digits.
constexpr std::size_t SuffixLength = 6;

bool gUseUnnamed = true;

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

// The hidden names of replacements for `path` start with this: its folder, ".", its name, ".".
std::string HiddenPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".";
}

void SyncFolder(const std::string& path) {
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file a save through `path` replaces: the path itself, or the target of a symbolic link there. False
// (with the error) for a dangling link or a path that cannot be examined; a missing file is no error.
bool ResolveTarget(const std::string& path, std::string& target, int& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = errno;
            return false;
        }
        target = path;
        return true;
    }
    if (!S_ISLNK(st.st_mode)) {
        target = path;
        return true;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        error = errno;
        return false;
    }
    target = real;
    std::free(real);
    return true;
}

// Opens the regular file at `path` and takes its exclusive lock without waiting. The lock is taken on the
// file that sits at the path afterwards: a file renamed over the path meanwhile is opened again.
int LockAtPath(const std::string& path, int flags, FileResult& result, int& error) {
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        // Not blocking, so that opening a pipe or device by mistake cannot hang.
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            result = FileCantOpen;
            error = errno;
            return -1;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            result = FileCantOpen;
            error = S_ISDIR(held.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            result = errno == EWOULDBLOCK ? FileBusy : FileCantOpen;
            error = errno;
            ::close(fd);
            return -1;
        }
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && SameFile(now, held))
            return fd;
        ::close(fd);
    }
    result = FileBusy;
    error = EWOULDBLOCK;
    return -1;
}

bool IdentifyFd(int fd, FileIdentity& identity) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    TSha256 sha;
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        sha.Add(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    identity.known = true;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.digest = sha.Finish();
    return true;
}

std::string RandomSuffix() {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    std::string suffix;
    for (std::size_t i = 0; i < SuffixLength; ++i)
        suffix += Letters[pick(random)];
    return suffix;
}

bool IsLeftoverName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + SuffixLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the hidden replacements of `target` whose writer is gone: every writer holds its replacement's
// lock until the replacement is renamed or removed, so a hidden replacement nobody holds is a leftover.
void RemoveDeadLeftovers(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string prefix = "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsLeftoverName(name, prefix))
            candidates.push_back((folder == "/" ? std::string() : folder) + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& path : candidates) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && SameFile(held, named))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// A replacement being written: unnamed until it is put in place, or (without unnamed files) a hidden file
// beside the target. Its writer holds its lock from the start.
struct Temporary {
    int fd = -1;
    bool unnamed = false;
    std::string name;
};

bool OpenTemporary(const std::string& target, Temporary& temp, int& error) {
    if (gUseUnnamed && ::access("/proc/self/fd", F_OK) == 0) {
        const int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            ::fchmod(fd, S_IRUSR | S_IWUSR);
            ::flock(fd, LOCK_EX);
            temp = {fd, true, {}};
            return true;
        }
        // Other errors than a file system without unnamed files are the folder's own.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
            return false;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = HiddenPrefix(target) + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return false;
        }
        // A cleaner that took the lock first removes the file: start again under another name.
        struct stat held {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
            SameFile(held, named)) {
            ::fchmod(fd, S_IRUSR | S_IWUSR);
            temp = {fd, false, name};
            return true;
        }
        ::close(fd);
    }
    error = EEXIST;
    return false;
}

// Gives an unnamed replacement a hidden name in its folder.
bool LinkTemporary(Temporary& temp, const std::string& target, int& error) {
    const std::string proc = "/proc/self/fd/" + std::to_string(temp.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = HiddenPrefix(target) + RandomSuffix();
        int done = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (done != 0 && errno != EEXIST)
            done = ::linkat(temp.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (done == 0) {
            temp.unnamed = false;
            temp.name = name;
            return true;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

// Puts the flushed replacement in place of the target.
bool PutInPlace(Temporary& temp, const std::string& target, int& error) {
    if (temp.unnamed && !LinkTemporary(temp, target, error))
        return false;
    if (::rename(temp.name.c_str(), target.c_str()) != 0) {
        error = errno;
        return false;
    }
    temp.name.clear();
    SyncFolder(target);
    return true;
}

// Closes the replacement and removes its name, if it still has one (it was not put in place). The name
// goes first, while the writer's lock still keeps cleaners off it.
void Discard(Temporary& temp) {
    if (!temp.name.empty())
        ::unlink(temp.name.c_str());
    temp.name.clear();
    if (temp.fd >= 0)
        ::close(temp.fd);
    temp.fd = -1;
}

// Gives the replacement the owner and group of the file it replaces. Only a lost owner is a failure: the
// replacement is owner-only, so a group that cannot be kept gives nobody access.
bool KeepOwner(int fd, const struct stat& old, int& error) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        error = errno;
        return false;
    }
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return true;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    error = errno;
    return now.st_uid == old.st_uid;
}

} // namespace

void UseUnnamedTemporaries(bool use) { gUseUnnamed = use; }

TFileOperation::~TFileOperation() { CloseFile(); }

int TFileOperation::Fail(FileResult result, int error) {
    CloseFile();
    result_ = result;
    error_ = error;
    return -1;
}

int TFileOperation::OpenFile(const std::string& path, int mode) {
    CloseFile();
    result_ = FileOk;
    error_ = 0;
    writeFailed_ = false;
    if (mode != ModeRead && mode != ModeWrite)
        return Fail(FileCantOpen, EINVAL);
    FileResult result = FileOk;
    int error = 0;
    fd_ = LockAtPath(path, mode == ModeRead ? O_RDONLY : O_WRONLY, result, error);
    if (fd_ < 0)
        return Fail(result, error);
    if (mode == ModeRead)
        openPath_ = path;
    return fd_;
}

int TFileOperation::CreateReplacement(const std::string& path, bool mustExist, const FileIdentity* expected) {
    // The file this object read from `path` stays locked: it becomes the lock of the replacement.
    int held = -1;
    if (fd_ >= 0 && !replacing_ && openPath_ == path) {
        held = fd_;
        fd_ = -1;
    }
    CloseFile();
    lockFd_ = held;
    result_ = FileOk;
    error_ = 0;
    writeFailed_ = false;

    std::string target;
    int error = 0;
    if (!ResolveTarget(path, target, error))
        return Fail(FileCantOpen, error);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (lockFd_ >= 0) {
        // What was read must still be what sits at the path.
        struct stat locked {};
        if (!exists || ::fstat(lockFd_, &locked) != 0 || !SameFile(locked, st))
            return Fail(FileChanged, 0);
    } else if (exists) {
        FileResult result = FileOk;
        lockFd_ = LockAtPath(target, O_RDONLY, result, error);
        if (lockFd_ < 0)
            return Fail(result, error);
        ::fstat(lockFd_, &st);
    } else if (mustExist) {
        return Fail(FileCantOpen, ENOENT);
    }
    if (expected) {
        FileIdentity now;
        if (!expected->known || lockFd_ < 0 || !IdentifyFd(lockFd_, now) || !(now == *expected))
            return Fail(FileChanged, 0);
    }
    if (exists && (st.st_mode & S_IWUSR) == 0)
        return Fail(FileReadOnly, 0);

    RemoveDeadLeftovers(target);
    Temporary temp;
    if (!OpenTemporary(target, temp, error))
        return Fail(FileWriteFailed, error);
    if (exists && !KeepOwner(temp.fd, st, error)) {
        Discard(temp);
        return Fail(FileOwnerLost, error);
    }
    fd_ = temp.fd;
    unnamed_ = temp.unnamed;
    tempPath_ = temp.name;
    targetPath_ = target;
    replacing_ = true;
    return fd_;
}

bool TFileOperation::CommitFile(FileIdentity* written) {
    if (fd_ < 0 || !replacing_) {
        result_ = FileWriteFailed;
        error_ = EBADF;
        return false;
    }
    int error = EIO;
    bool ok = !writeFailed_;
    if (ok && ::fsync(fd_) != 0) {
        error = errno;
        ok = false;
    }
    FileIdentity identity;
    ok = ok && IdentifyFd(fd_, identity);
    Temporary temp{fd_, unnamed_, tempPath_};
    ok = ok && PutInPlace(temp, targetPath_, error);
    // Closed only now: the new file stays locked until it is in place.
    Discard(temp);
    fd_ = -1;
    tempPath_.clear();
    replacing_ = false;
    CloseFile();
    result_ = ok ? FileOk : FileWriteFailed;
    error_ = ok ? 0 : error;
    if (ok && written)
        *written = identity;
    return ok;
}

int TFileOperation::CloseFile() {
    const int handle = fd_;
    if (replacing_) {
        Temporary temp{fd_, unnamed_, tempPath_};
        Discard(temp);
    } else if (fd_ >= 0 && ::close(fd_) != 0) {
        writeFailed_ = true;
    }
    fd_ = -1;
    replacing_ = false;
    unnamed_ = false;
    tempPath_.clear();
    targetPath_.clear();
    openPath_.clear();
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

std::int64_t TFileOperation::Remaining() const {
    if (fd_ < 0)
        return -1;
    struct stat st {};
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (::fstat(fd_, &st) != 0 || pos < 0)
        return -1;
    return pos >= st.st_size ? 0 : static_cast<std::int64_t>(st.st_size - pos);
}

bool TFileOperation::Identify(FileIdentity& identity) const { return IdentifyFd(fd_, identity); }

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
    // A header position holds a header, a record position a record: any other length is damage.
    const std::uint32_t payload = TKIV::StoredLength(block.data(), block.size());
    if ((payload != HeaderPayload && payload != RecordPayload) || payload != capacity)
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
    std::string target;
    int error = 0;
    if (!ResolveTarget(path, target, error))
        return false;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t finalMode = keepExistingMode && exists ? old.st_mode & 07777 : static_cast<mode_t>(mode);

    RemoveDeadLeftovers(target);
    Temporary temp;
    if (!OpenTemporary(target, temp, error))
        return false;
    bool ok = (!exists || KeepOwner(temp.fd, old, error)) && ::fchmod(temp.fd, finalMode) == 0 &&
              WriteAllFd(temp.fd, bytes.data(), bytes.size()) && ::fsync(temp.fd) == 0;
    ok = ok && PutInPlace(temp, target, error);
    Discard(temp);
    return ok;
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
