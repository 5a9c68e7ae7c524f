/*
 * Finds the program home folder and, on a first start, builds it. A hidden temporary folder is
 * made beside the home, filled with an empty settings file, two subfolders and copies of the
 * shipped files, then renamed to the home's name. Any failure removes the temporary folder, and a
 * home that already exists, even one built meanwhile by another start, is left as it is.
 */
#include "uProgramHome.h"

#include "uFileBytes.h"
#include "uShippedResources.h"
#include "uXdgPaths.h"

#include <QDir>
#include <optional>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Creates a new file with exactly the given mode and bytes.
bool WriteNewFile(const std::string& path, const QByteArray& bytes, mode_t mode) {
    // O_EXCL makes the open fail when anything already has this name, so nothing is overwritten;
    // fchmod follows because the umask narrows open's mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        // A write cut short by a signal is retried, and a short write continues where it stopped;
        // a write of zero bytes ends the loop as a failure.
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            done += written;
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

bool CopyShippedFile(const QString& resource, const std::string& path) {
    const std::optional<std::string> bytes = ReadShippedFile(resource.toStdString());
    return bytes && WriteNewFile(path, QByteArray::fromStdString(*bytes), 0644);
}

bool LayOut(const std::string& folder) {
    if (!WriteNewFile(folder + "Vorkey.ini", QByteArray(), 0600))
        return false;
    // mkdir fails when the name exists; the temporary folder is new and empty, so both are made
    // here.
    if (::mkdir((folder + "UserData").c_str(), 0700) != 0 || ::mkdir((folder + "Language").c_str(), 0755) != 0)
        return false;
    // The installed program's share/vorkey, or the copies compiled into the program.
    const QString shipped = QString::fromStdString(ShippedFilesFolder());
    const QStringList languages = QDir(shipped + QStringLiteral("Language")).entryList(QDir::Files, QDir::Name);
    // With no language files shipped the layout fails rather than produce a home without them.
    if (languages.isEmpty())
        return false;
    for (const QString& name : languages)
        if (!CopyShippedFile(shipped + QStringLiteral("Language/") + name, folder + "Language/" + name.toStdString()))
            return false;
    for (const char* name : {"bar1.gif", "bar2.gif", "bar3.gif", "vorkey_help.html"})
        if (!CopyShippedFile(shipped + QString::fromLatin1(name), folder + name))
            return false;
    return true;
}

// Renames without replacing anything that appeared at the target meanwhile.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the rename fail rather than replace the target; where the kernel or
    // file system lacks it (EINVAL or ENOSYS), an lstat check followed by a plain rename is used
    // instead.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::string ProgramHome() {
    // A set, non-empty variable wins; a relative value is made absolute against the current
    // folder, and the value is used as given when that fails.
    if (const char* home = std::getenv("VORKEY_HOME"); home != nullptr && *home != '\0') {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(home, ec);
        return WithSlash(ec ? std::string(home) : absolute.string());
    }
    return XdgDataHome() + "vorkey/";
}

std::string HelpPagePath() {
    return ProgramHome() + "vorkey_help.html";
}

bool PrepareProgramHome() {
    std::string target = ProgramHome();
    // For a home of '/', dropping the slash leaves an empty string.
    target.pop_back(); // the trailing "/"
    if (target.empty())
        return true; // the root folder
    struct stat info {};
    // An existing path is never changed; the result says only whether it is a folder.
    if (::stat(target.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (errno != ENOENT)
        return false;

    const std::string parent = std::filesystem::path(target).parent_path().string();
    // The parent must exist for both the temporary folder and the rename.
    if (!MakeFolders(parent, 0700))
        return false;
    InitShippedResources();

    // The temporary folder sits in the same parent, so the rename stays within one file system;
    // mkdtemp fills in the X's and creates the folder with mode 0700.
    std::string pattern = WithSlash(parent) + ".vorkey-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;
    const std::string staging = pattern;
    if (LayOut(WithSlash(staging)) && RenameNoReplace(staging, target))
        return true;
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    // After a failure, another start may have put the home in place meanwhile; that still counts
    // as success.
    return FolderExists(target);
}
