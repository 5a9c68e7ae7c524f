#include "uFileMove.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uSha256.h"

namespace {

bool gRenameNoReplace = true;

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

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

MoveReport Failed(MoveResult result, int error, bool copied = false) {
    return {result, error, copied};
}

// Errors that say the file system cannot rename without replacing, rather than that this move may not.
bool NoReplaceUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Errors that say the file system has no hard links.
bool LinksUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// Gives `from` the name `to` as well, only while nothing has that name: a hard link, else (on file
// systems without hard links) a rename that does not replace. 0, or the error number.
int LinkNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0)
        return 0;
    const int error = errno;
    if (!LinksUnsupported(error))
        return error;
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// The same file system: the file gets its new name and loses the old one. 0, EXDEV for another file
// system, or the error number.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (gRenameNoReplace) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        const int error = errno;
        if (!NoReplaceUnsupported(error))
            return error;
    }
    // A second name, then the old one removed; a link across file systems fails with EXDEV.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

// A new file in `to`'s folder, mode 0600: unnamed where the file system allows it (it gets a name only
// when it is linked in), else under a hidden name beside the target, which `name` then holds.
int NewCopyFile(const std::string& to, std::string& name, int& error) {
    name.clear();
    const int fd = ::open(FolderOf(to).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        return fd;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = errno;
        return -1;
    }
    const std::size_t slash = to.rfind('/');
    std::string hidden = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) + "." +
                         (slash == std::string::npos ? to : to.substr(slash + 1)) + ".XXXXXX";
    const int named = ::mkostemp(hidden.data(), O_CLOEXEC);
    if (named < 0) {
        error = errno;
        return -1;
    }
    ::fchmod(named, S_IRUSR | S_IWUSR);
    name = hidden;
    return named;
}

// Across file systems: copies the locked source `source` to `to`, links the copy in without replacing,
// then removes `from`. On failure nothing is left at `to` and `from` is as it was.
MoveReport CopyNoReplace(int source, const std::string& from, const std::string& to, FileIdentity* moved) {
    int error = 0;
    std::string name;
    const int fd = NewCopyFile(to, name, error);
    if (fd < 0)
        return Failed(MoveFailed, error, true);
    const auto discard = [&](MoveResult result, int err) {
        if (!name.empty())
            ::unlink(name.c_str());
        ::close(fd);
        return Failed(result, err, true);
    };

    TSha256 sha;
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(source, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return discard(MoveFailed, errno);
        if (n == 0)
            break;
        if (!WriteAll(fd, buffer, static_cast<std::size_t>(n)))
            return discard(MoveFailed, errno != 0 ? errno : EIO);
        sha.Add(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    struct stat st {};
    if (::fsync(fd) != 0 || ::fstat(fd, &st) != 0)
        return discard(MoveFailed, errno);

    int linked = 0;
    if (name.empty()) {
        // An unnamed file gets its first name; linkat never replaces a file of that name.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            linked = errno;
            if (linked != EEXIST)
                linked = ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        }
    } else {
        linked = LinkNoReplace(name, to);
        // After a rename the hidden name is gone; after a link it is removed below.
        if (linked == 0 && ::access(name.c_str(), F_OK) != 0)
            name.clear();
    }
    if (linked != 0)
        return discard(linked == EEXIST ? MoveTargetExists : MoveFailed, linked);
    if (!name.empty())
        ::unlink(name.c_str());
    ::close(fd);
    SyncFolder(to);

    // The copy is in place; only now does the old file go. If it cannot, the copy goes instead, so that
    // the file stays exactly where it was.
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        SyncFolder(to);
        return Failed(MoveFailed, err, true);
    }
    SyncFolder(from);
    if (moved) {
        moved->known = true;
        moved->device = static_cast<std::uint64_t>(st.st_dev);
        moved->inode = static_cast<std::uint64_t>(st.st_ino);
        moved->digest = sha.Finish();
    }
    return {MoveOk, 0, true};
}

} // namespace

void UseRenameNoReplace(bool use) {
    gRenameNoReplace = use;
}

MoveReport MoveFileNoReplace(const std::string& from, const std::string& to, FileIdentity* found, FileIdentity* moved) {
    // The target is looked at first: a file there ends the move before the source is even locked.
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0)
        return Failed(MoveTargetExists, EEXIST);

    TFileOperation source;
    const int fd = source.OpenFile(from, TFileOperation::ModeRead);
    if (fd < 0)
        return Failed(source.LastResult() == FileBusy ? MoveBusy : MoveCantOpen, source.LastError());
    FileIdentity before;
    if (!source.Identify(before))
        return Failed(MoveCantOpen, errno);
    if (found)
        *found = before;

    const int renamed = RenameNoReplace(from, to);
    if (renamed == 0) {
        SyncFolder(to);
        if (FolderOf(from) != FolderOf(to))
            SyncFolder(from);
        if (moved)
            *moved = before; // the same file under its new name
        return {};
    }
    if (renamed == EEXIST)
        return Failed(MoveTargetExists, renamed);
    if (renamed != EXDEV)
        return Failed(MoveFailed, renamed);
    return CopyNoReplace(fd, from, to, moved);
}

MoveReport MoveDataFile(LoginState& state, const std::string& folder) {
    const std::string to = folder + state.UserInfo.Id + ".pwd";
    FileIdentity found;
    FileIdentity moved;
    const MoveReport report = MoveFileNoReplace(state.DataFilePath, to, &found, &moved);
    if (report.result != MoveOk)
        return report;
    state.Config.SaveFolder = folder;
    state.DataFilePath = to;
    // Only the file the login knows becomes known at its new place; a file another program changed
    // meanwhile is still to be found changed by the next save.
    if (state.DataFileIdentity.known && found == state.DataFileIdentity)
        state.DataFileIdentity = moved;
    return report;
}
