// Opening a data file whole with its master password, and writing it back, for the commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "uCliContext.h"
#include "uDataOperation.h"
#include "uFileOperation.h"
#include "uGlobal.h"

// A data file read whole, held as a login state of its own so that the core's table and file
// operations work on it: DataFilePath is the file, UserInfo.Pwd its master password (code-page bytes),
// FileHeader and SiteTable what was read, DataFileIdentity the file as read. Config.CreateBackup stays
// off: the backup of the command line is the file's path + ".bak", made here.
struct OpenedFile {
    LoginState state;
    int skipped = 0; // record blocks that did not decode with the password
    // A file opened for a change stays open and locked here from its read to its save, so no other
    // program can change it in between.
    TFileOperation held;

    OpenedFile() { state.Config.CreateBackup = false; }
    const std::string& path() const { return state.DataFilePath; }
    SiteTableList& sites() { return state.SiteTable; }
    const SiteTableList& sites() const { return state.SiteTable; }
    const RecFileHeader& header() const { return state.FileHeader; }
};

// Reads the whole file at `path` with `password` into `file`; with `keep` the file stays locked in
// `file.held` for SaveDataFile. Answers ExitOk, or writes a message and answers ExitFailure (missing,
// unreadable, in use, wrong password), ExitForeign or ExitDamaged.
int LoadDataFile(CliContext& ctx, const std::string& path, std::string_view password, OpenedFile& file,
                 bool keep = false);

// Refuses a path that names no file before any password is asked for. Answers ExitOk or ExitFailure.
int RequireExistingFile(CliContext& ctx, const std::string& path);

// Asks for the master password (the first secret); nullopt, with a message written, when there is none.
std::optional<std::string> ReadMasterPassword(CliContext& ctx);
// Refuses a path that names no file (with a message) before the master password is asked for, then
// reads it; nullopt when either failed.
std::optional<std::string> ReadMasterPasswordOf(CliContext& ctx, const std::string& path);

// Asks for the master password and reads the whole file, for a command that only reads it.
int OpenDataFile(CliContext& ctx, const std::string& path, OpenedFile& file);

// Reads the whole file for a command that will rewrite it, and keeps it locked until SaveDataFile.
// Every secret the command needs, `password` among them, is read before: nobody waits at a prompt while
// holding the file. Record blocks that do not decode with the password would be lost by the rewrite,
// so such a file is refused unless `dropSkipped`.
int OpenDataFileForChange(CliContext& ctx, const std::string& path, std::string_view password, bool dropSkipped,
                          OpenedFile& file);

// Rewrites the file from `file` with its master password, atomically, by the program's own save, under
// the lock taken when it was read; a file that another program changed since is not overwritten. With
// `backup` the saved file is then copied to its path + ".bak" (mode 0600).
int SaveDataFile(CliContext& ctx, OpenedFile& file, bool backup);

// Writes the message for a save of the file at `path` that failed as `report` says, and answers ExitFailure.
int SaveFailed(CliContext& ctx, const std::string& path, const SaveReport& report);

// Copies the data file to its backup, path + ".bak". Answers ExitOk or writes a message.
int WriteBackup(CliContext& ctx, const std::string& path);

// The backup of a data file: its path with ".bak" appended (alice.pwd -> alice.pwd.bak).
std::string BackupPathOf(const std::string& path);
