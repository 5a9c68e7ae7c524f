#include "uCliDataFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uCliSecret.h"
#include "uDataOperation.h"
#include "uFileOperation.h"

namespace {

// Why a file cannot be opened for reading as the core opens it (with an exclusive lock), or empty when
// it can; then a failed read of its header means a wrong password.
std::string OpenProblem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    std::string problem;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        problem = errno == EWOULDBLOCK ? "the file is in use by another program" : std::strerror(errno);
    ::close(fd);
    return problem;
}

} // namespace

std::string BackupPathOf(const std::string& path) {
    return path + ".bak";
}

int RequireExistingFile(CliContext& ctx, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(ctx, ExitFailure, path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(ctx, ExitFailure, path + ": not a regular file");
    return ExitOk;
}

int LoadDataFile(CliContext& ctx, const std::string& path, std::string_view password, OpenedFile& file) {
    auto fail = [&](int code, const std::string& message) { return Fail(ctx, code, path + ": " + message); };
    LoginState& state = file.state;
    state.DataFilePath = path;
    state.UserInfo.Pwd = std::string(password);
    ClearSiteTable(state);
    file.skipped = 0;

    switch (ReadHeaderBlock(path, password, state.FileHeader)) {
    case CheckValid:
        break;
    case CheckDamaged:
        return fail(ExitDamaged, "damaged data file: the header block is malformed or cut short");
    default: {
        const std::string problem = OpenProblem(path);
        return fail(ExitFailure, problem.empty() ? "wrong password" : "cannot read it: " + problem);
    }
    }
    if (!HasValidSignature(state.FileHeader))
        return fail(ExitForeign, "not a Vorkey data file");

    const LoadReport report = ReadDataFile(path, password, state.FileHeader, state.SiteTable);
    switch (report.result) {
    case LoadOk:
        file.skipped = report.skipped;
        return ExitOk;
    case LoadWrongPassword:
        return fail(ExitFailure, "wrong password");
    case LoadDamaged:
        return fail(ExitDamaged, "damaged data file: a record block is malformed or the file is cut short");
    case LoadCantOpen:
    case LoadCloseFailed:
    default: {
        const std::string problem = OpenProblem(path);
        return fail(ExitFailure, "cannot read it" + (problem.empty() ? std::string() : ": " + problem));
    }
    }
}

int OpenDataFile(CliContext& ctx, const std::string& path, OpenedFile& file) {
    if (int rc = RequireExistingFile(ctx, path); rc != ExitOk)
        return rc;
    std::optional<std::string> password = ReadSecret(ctx, "Master password: ", "the master password");
    const SecretWipe wipePassword(password);
    if (!password)
        return ExitFailure;
    return LoadDataFile(ctx, path, *password, file);
}

int OpenDataFileForChange(CliContext& ctx, const std::string& path, bool dropSkipped, OpenedFile& file) {
    if (int rc = OpenDataFile(ctx, path, file); rc != ExitOk)
        return rc;
    if (file.skipped > 0 && !dropSkipped)
        return Fail(ctx, ExitFailure,
                    path + ": " + std::to_string(file.skipped) +
                        " record block(s) do not open with this password and would be lost by the change;"
                        " nothing was changed (--drop-skipped changes the file anyway)");
    return ExitOk;
}

int WriteBackup(CliContext& ctx, const std::string& path) {
    const std::string backup = BackupPathOf(path);
    if (!CopyFileAtomic(path, backup))
        return Fail(ctx, ExitFailure, path + " was saved, but its backup " + backup + " could not be written");
    return ExitOk;
}

int SaveDataFile(CliContext& ctx, OpenedFile& file, bool backup) {
    if (!TDataOperation(file.state).SaveData())
        return Fail(ctx, ExitFailure, file.path() + ": the file could not be written; it is unchanged");
    return backup ? WriteBackup(ctx, file.path()) : ExitOk;
}
