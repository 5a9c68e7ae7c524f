// Opening a data file whole with its master password, and writing it back, for the commands.
#pragma once

#include <string>
#include <string_view>

#include "uCliContext.h"
#include "uGlobal.h"

// A data file read whole, held as a login state of its own so that the core's table and file
// operations work on it: DataFilePath is the file, UserInfo.Pwd its master password (code-page bytes),
// FileHeader and SiteTable what was read. Config.CreateBackup stays off: the backup of the command line
// is the file's path + ".bak", made here.
struct OpenedFile {
    LoginState state;
    int skipped = 0; // record blocks that did not decode with the password

    OpenedFile() { state.Config.CreateBackup = false; }
    const std::string& path() const { return state.DataFilePath; }
    SiteTableList& sites() { return state.SiteTable; }
    const SiteTableList& sites() const { return state.SiteTable; }
    const RecFileHeader& header() const { return state.FileHeader; }
};

// Reads the whole file at `path` with `password` into `file`. Answers ExitOk, or writes a message and
// answers ExitFailure (missing, unreadable, wrong password), ExitForeign or ExitDamaged.
int LoadDataFile(CliContext& ctx, const std::string& path, std::string_view password, OpenedFile& file);

// Refuses a path that names no file before any password is asked for. Answers ExitOk or ExitFailure.
int RequireExistingFile(CliContext& ctx, const std::string& path);

// Asks for the master password (the first secret) and reads the whole file.
int OpenDataFile(CliContext& ctx, const std::string& path, OpenedFile& file);

// As OpenDataFile, for a command that will rewrite the file: record blocks that do not decode with the
// password would be lost by the rewrite, so such a file is refused unless `dropSkipped`.
int OpenDataFileForChange(CliContext& ctx, const std::string& path, bool dropSkipped, OpenedFile& file);

// Rewrites the existing file from `file` with its master password, atomically, by the program's own
// save. With `backup` the saved file is then copied to its path + ".bak" (mode 0600).
int SaveDataFile(CliContext& ctx, OpenedFile& file, bool backup);

// Copies the data file to its backup, path + ".bak". Answers ExitOk or writes a message.
int WriteBackup(CliContext& ctx, const std::string& path);

// The backup of a data file: its path with ".bak" appended (alice.pwd -> alice.pwd.bak).
std::string BackupPathOf(const std::string& path);
