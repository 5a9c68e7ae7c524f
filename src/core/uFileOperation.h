// Block-level input and output of data files: framed, coded blocks; locked reads and atomic replacement.
//
// Rules every reader and writer of this program keeps, so that two programs on one file never lose
// each other's change:
// - A file is read and replaced only under an exclusive lock (flock) on the file that sits at its path
//   now; taking the lock never waits: a file held by another program is busy.
// - A replacement is written where no name points at it (an unnamed file in the target's folder) and
//   named only at the commit, when it is renamed over the target; a writer that dies leaves nothing
//   behind. Where the file system has no unnamed files, the replacement is a hidden file beside the
//   target, locked by its writer; the next replacement removes such files whose writer is gone.
// - A symbolic link is followed: its target is replaced and the link stays a link. A replacement keeps
//   the replaced file's owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "uSha256.h"

// Results of ReadBlock and WriteBlock.
enum BlockResult : int {
    BlockOk = 0,
    BlockWrongPassword = 2,
    BlockWriteFailed = 3,
    BlockDamaged = 4, // the framed block is cut short or malformed
};

// Why opening, replacing or committing a file failed.
enum FileResult : int {
    FileOk = 0,
    FileCantOpen = 1,    // missing, not a regular file, no permission, a dangling link (see LastError)
    FileBusy = 2,        // another program holds the file's lock
    FileChanged = 3,     // not the file that was read: replaced or rewritten by another program since
    FileReadOnly = 4,    // its owner took their own write permission away
    FileOwnerLost = 5,   // the replacement could not be given the file's owner
    FileWriteFailed = 6, // writing, flushing or naming the replacement failed (see LastError)
};

// What a file was when it was read: which file (device and inode) and a digest of all its bytes, the
// tail behind the last block included. Two identities are equal only for the same file with the same
// contents.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Sha256Digest digest{};

    bool operator==(const FileIdentity&) const = default;
};

class TFileOperation {
public:
    static constexpr int ModeRead = 0;  // an existing file, for reading
    static constexpr int ModeWrite = 1; // an existing file, for writing in place without truncation

    TFileOperation() = default;
    TFileOperation(const TFileOperation&) = delete;
    TFileOperation& operator=(const TFileOperation&) = delete;
    ~TFileOperation(); // closes an open file; an uncommitted replacement is discarded

    // Opens an existing file under its exclusive lock. A negative handle means failure; LastResult
    // tells a busy file (FileBusy) from one that cannot be opened (FileCantOpen).
    int OpenFile(const std::string& path, int mode);

    // Starts writing a replacement for `path`, with mode 0600, which CommitFile puts in its place. The
    // file at the path is locked until the commit; when this object has `path` open for reading, that
    // lock is kept, so nothing can come between the read and the replacement. Refused (negative, see
    // LastResult) when there is no file and `mustExist` is set, when the file is busy, when its owner
    // made it read-only, and, with `expected`, when the file at the path is not the one described (an
    // unknown identity counts as a change: what would be overwritten was never read).
    int CreateReplacement(const std::string& path, bool mustExist, const FileIdentity* expected = nullptr);
    // Flushes the replacement and renames it over its target; `written` then describes the new file.
    // False when any step failed; the target then stays as it was.
    bool CommitFile(FileIdentity* written = nullptr);

    // Closes the file and answers the handle it had; negative when no file was open. Closing an
    // uncommitted replacement discards it and leaves the target as it was.
    int CloseFile();

    // Reads one framed block and decodes it into `destination` of `capacity` bytes: 260 for a header,
    // 4609 for a record. A block whose payload length is not exactly `capacity` is damaged.
    int ReadBlock(std::string_view password, void* destination, std::size_t capacity);
    // Codes `length` bytes and writes the framed block.
    int WriteBlock(std::string_view password, const void* data, std::uint32_t length);

    // True when the file position is at its end.
    bool AtEnd() const;
    // The bytes from the file position to the end; -1 when no file is open or it cannot be told.
    std::int64_t Remaining() const;

    // The identity of the open file, read in full without moving the file position. False when no file
    // is open or it cannot be read.
    bool Identify(FileIdentity& identity) const;

    // Why the last OpenFile, CreateReplacement or CommitFile failed, and the system's error number
    // where there was one.
    FileResult LastResult() const { return result_; }
    int LastError() const { return error_; }

private:
    bool WriteAll(const void* data, std::size_t size);
    int Fail(FileResult result, int error);

    int fd_ = -1;
    std::string openPath_;   // the path given to OpenFile for reading, while that file is open
    bool replacing_ = false; // fd_ is an uncommitted replacement
    bool unnamed_ = false;   // the replacement has no name yet
    std::string tempPath_;   // the replacement's hidden name, when it has one
    std::string targetPath_; // what the replacement will be renamed to (links resolved)
    int lockFd_ = -1;        // holds the target's lock while a replacement is written
    bool writeFailed_ = false;
    FileResult result_ = FileOk;
    int error_ = 0;
};

// Copies a file to another path atomically, the copy with mode 0600. False when any step failed.
bool CopyFileAtomic(const std::string& from, const std::string& to);
// Writes bytes to a path atomically: an unnamed file in the same folder (a symbolic link is followed),
// flushed and renamed over the path, so readers see either the old or the new contents. The file gets
// `mode`, or with keepExistingMode the mode of the file it replaces, and the owner of the file it
// replaces. False when any step failed; the old file then stays.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0600,
                     bool keepExistingMode = false);

// For tests: with false, replacements are made as on a file system without unnamed files (a hidden
// named file beside the target). True by default.
void UseUnnamedTemporaries(bool use);
