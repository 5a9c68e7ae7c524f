/*
 * Loads and saves a Vorkey data file for the commands. A stat check and the master-password prompt
 * come first, then one ReadDataFile call whose result becomes an exit status and a one-line
 * message naming the path. OpenDataFileForChange loads with keep set, so file.held reaches
 * SaveDataFile, and refuses files with skipped record blocks unless dropSkipped is given.
 * SaveDataFile writes through TDataOperation and, after a successful save, may copy the file to
 * its ".bak" backup.
 */
#include "uCliDataFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "uCliSecret.h"
#include "uDataOperation.h"

std::string BackupPathOf(const std::string& path) {
    return path + ".bak";
}

// Only an existing regular file answers ExitOk. A folder or device fails with "not a regular
// file"; a failed stat reports errno's text, e.g. "x: No such file or directory".
int RequireExistingFile(CliContext& ctx, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(ctx, ExitFailure, path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(ctx, ExitFailure, path + ": not a regular file");
    return ExitOk;
}

int LoadDataFile(CliContext& ctx, const std::string& path, std::string_view password, OpenedFile& file, bool keep) {
    auto fail = [&](int code, const std::string& message) { return Fail(ctx, code, path + ": " + message); };
    LoginState& state = file.state;
    state.DataFilePath = path;
    state.UserInfo.Pwd = std::string(password);
    // Every load begins with an empty site table and a skipped count of zero, so nothing from an
    // earlier load stays in the state.
    ClearSiteTable(state);
    file.skipped = 0;

    // One read answers everything, busy included: no second look at the file can tell another story.
    const LoadReport report = ReadDataFile(path, password, state.FileHeader, state.SiteTable, &state.DataFileIdentity,
                                           keep ? &file.held : nullptr);
    switch (report.result) {
    case LoadOk:
        file.skipped = report.skipped;
        return ExitOk;
    case LoadBusy:
        return fail(ExitFailure, "cannot read it: the file is in use by another program");
    case LoadWrongPassword:
        return fail(ExitFailure, "wrong password");
    case LoadForeign:
        return fail(ExitForeign, "not a Vorkey data file");
    case LoadDamaged:
        // A damagedBlock of 0 stands for the header; any other number names the record block, e.g.
        // 3 gives "record block 3 is malformed or the file is cut short".
        if (report.damagedBlock == 0)
            return fail(ExitDamaged, "damaged data file: the header block is malformed or cut short");
        return fail(ExitDamaged, "damaged data file: record block " + std::to_string(report.damagedBlock) +
                                     " is malformed or the file is cut short");
    case LoadCantOpen:
    case LoadCloseFailed:
    default:
        // When report.error is 0, no reason is added and the message ends at "cannot read it".
        return fail(ExitFailure,
                    "cannot read it" + (report.error != 0 ? ": " + std::string(std::strerror(report.error)) : ""));
    }
}

std::optional<std::string> ReadMasterPassword(CliContext& ctx) {
    return ReadSecret(ctx, "Master password: ", "the master password");
}

std::optional<std::string> ReadMasterPasswordOf(CliContext& ctx, const std::string& path) {
    if (RequireExistingFile(ctx, path) != ExitOk)
        return std::nullopt;
    return ReadMasterPassword(ctx);
}

int OpenDataFile(CliContext& ctx, const std::string& path, OpenedFile& file) {
    std::optional<std::string> password = ReadMasterPasswordOf(ctx, path);
    const SecretWipe wipePassword(password);
    // When RequireExistingFile fails, it has already written its message, so only the status is
    // answered here.
    if (!password)
        return ExitFailure;
    return LoadDataFile(ctx, path, *password, file);
}

int OpenDataFileForChange(CliContext& ctx, const std::string& path, std::string_view password, bool dropSkipped,
                          OpenedFile& file) {
    if (int rc = LoadDataFile(ctx, path, password, file, /*keep=*/true); rc != ExitOk)
        return rc;
    // Blocks that did not open with this password were skipped, and saving would drop them. With,
    // say, 2 skipped, the change is refused unless dropSkipped is set.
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

int SaveFailed(CliContext& ctx, const std::string& path, const SaveReport& report) {
    // why is empty when report.error is 0, else " (reason)"; only the FileOwnerLost and default
    // cases use it.
    const std::string why = report.error != 0 ? std::string(" (") + std::strerror(report.error) + ")" : "";
    std::string message;
    switch (report.result) {
    case FileChanged:
        message = "another program changed the file since it was read; nothing was written";
        break;
    case FileBusy:
        message = "the file is in use by another program; nothing was written";
        break;
    case FileReadOnly:
        message = "the file is read-only (its owner has no write permission); nothing was written";
        break;
    case FileOwnerLost:
        message = "the new file could not be given the owner of the old one" + why + "; nothing was written";
        break;
    default:
        message = "the file could not be written" + why + "; it is unchanged";
        break;
    }
    return Fail(ctx, ExitFailure, path + ": " + message);
}

int SaveDataFile(CliContext& ctx, OpenedFile& file, bool backup) {
    SaveReport report;
    if (!TDataOperation(file.state).SaveData(&report, &file.held))
        return SaveFailed(ctx, file.path(), report);
    // The backup is copied from the file just saved. A failed backup still answers ExitFailure,
    // though the data file itself was saved.
    return backup ? WriteBackup(ctx, file.path()) : ExitOk;
}
