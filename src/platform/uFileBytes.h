// Whole-file reads and atomic whole-file replacement for the small text files of the platform layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The bytes of a regular file; nullopt when it does not exist, is not a regular file or cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// True when the path names an existing regular file (symbolic links followed).
bool RegularFileExists(const std::string& path);

// True when the path names an existing folder (symbolic links followed).
bool FolderExists(const std::string& path);

// Creates the folder and any missing parents with the given mode. True when it exists afterwards.
bool MakeFolders(const std::string& path, mode_t mode);

// How ReplaceFileBytes sets the mode of the file it writes.
enum class FileModeRule {
    KeepExisting, // the mode of the file being replaced; `mode` for a new file
    Force,        // always `mode`
};

// Writes the bytes to a temporary file in the same folder, flushes it and renames it over `path`, so
// readers see either the old or the new contents. False when any step failed; the old file then stays.
bool ReplaceFileBytes(const std::string& path, std::string_view bytes, mode_t mode, FileModeRule rule);
