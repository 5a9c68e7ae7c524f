// Block-level input and output of data files: framed, coded blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Results of ReadBlock and WriteBlock.
enum BlockResult : int {
    BlockOk = 0,
    BlockWrongPassword = 2,
    BlockWriteFailed = 3,
    BlockDamaged = 4, // the framed block is cut short or malformed
};

class TFileOperation {
public:
    static constexpr int ModeRead = 0;  // an existing file, for reading
    static constexpr int ModeWrite = 1; // an existing file, for writing in place without truncation

    TFileOperation() = default;
    TFileOperation(const TFileOperation&) = delete;
    TFileOperation& operator=(const TFileOperation&) = delete;
    ~TFileOperation(); // closes an open file; an uncommitted replacement is discarded

    // Opens an existing file without sharing (an exclusive lock). A negative handle means failure.
    int OpenFile(const std::string& path, int mode);

    // Starts writing a replacement for `path`: a new file with mode 0600 in the same folder, which
    // CommitFile renames over `path`. With mustExist, fails when `path` does not exist.
    int CreateReplacement(const std::string& path, bool mustExist);
    // Flushes the replacement to disk and renames it over its target. False when any step failed.
    bool CommitFile();

    // Closes the file and answers the handle it had; negative when no file was open. Closing an
    // uncommitted replacement removes it and leaves the target as it was.
    int CloseFile();

    // Reads one framed block and decodes it into `destination` of `capacity` bytes. A block whose
    // payload length is not 260 or 4609, or exceeds the capacity, is damaged.
    int ReadBlock(std::string_view password, void* destination, std::size_t capacity);
    // Codes `length` bytes and writes the framed block.
    int WriteBlock(std::string_view password, const void* data, std::uint32_t length);

    // True when the file position is at its end.
    bool AtEnd() const;

private:
    bool WriteAll(const void* data, std::size_t size);
    int fd_ = -1;
    std::string tempPath_;   // the replacement file, while one is being written
    std::string targetPath_; // what the replacement will be renamed to
    int lockFd_ = -1;        // holds the target's lock while a replacement is written
    bool writeFailed_ = false;
};

// Copies a file to another path atomically, the copy with mode 0600. False when any step failed.
bool CopyFileAtomic(const std::string& from, const std::string& to);
// Writes bytes to a path atomically: a hidden temporary file in the same folder, flushed and renamed over
// the path, so readers see either the old or the new contents. The file gets `mode`, or with
// keepExistingMode the mode of the file it replaces. False when any step failed; the old file then stays.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0600,
                     bool keepExistingMode = false);
