// Moving a file to another place without ever replacing what is there, and moving the logged-in user's
// data file to another folder.
//
// The move keeps the rules of uFileOperation.h: the file is moved under its exclusive lock, so no other
// program of ours writes it meanwhile, and a file that sits at the target is never replaced. On one file
// system the file is renamed (the same file, only its name changes); across file systems it is copied
// (mode 0600, flushed) into the target folder, linked in under the target name only while no file has
// that name, and the old file is removed afterwards. Whatever fails, the old file stays where it was and
// nothing is left at the target.
#pragma once

#include <string>

#include "uFileOperation.h"
#include "uGlobal.h"

enum MoveResult : int {
    MoveOk = 0,
    MoveTargetExists = 1, // a file (or anything else) has the target's name
    MoveCantOpen = 2,     // the file to move is missing, not a regular file or not readable (see error)
    MoveBusy = 3,         // another program holds the file's lock
    MoveFailed = 4,       // renaming, copying, linking or removing failed (see error)
};

struct MoveReport {
    MoveResult result = MoveOk;
    int error = 0;       // the system's error number, where there was one
    bool copied = false; // the move went across file systems
};

// Moves the file at `from` to `to`. `found` gets the file as it was found at `from` (under its lock),
// `moved` the file as it sits at `to` afterwards: the same file after a rename, the copy (its device and
// inode, the digest of the bytes written) after a copy.
MoveReport MoveFileNoReplace(const std::string& from, const std::string& to, FileIdentity* found = nullptr,
                             FileIdentity* moved = nullptr);

// Moves the logged-in user's data file (DataFilePath) into `folder` (ending with "/") under the name
// UserInfo.Id + ".pwd". On success Config.SaveFolder is `folder`, DataFilePath the new path, and
// DataFileIdentity the file at its new place when the moved file was the one the login last read or
// wrote; a file another program changed meanwhile keeps the login's old identity, so that the next save
// finds the change instead of overwriting it. On failure the login state is as it was. A backup copy
// stays where it is.
MoveReport MoveDataFile(LoginState& state, const std::string& folder);

// For tests: with false, a move on one file system links the file in and removes the old name, as on
// file systems that cannot rename without replacing. True by default.
void UseRenameNoReplace(bool use);
