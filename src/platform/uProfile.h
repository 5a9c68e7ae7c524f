// Profile (ini) files with the Windows rules. Every call reads the file anew; nothing is cached.
// Values are code-page bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The most bytes of a value that a read answers.
inline constexpr std::size_t ProfileValueLimit = 2047;

// The key's value with the blanks around it removed, at most ProfileValueLimit bytes (a double-byte
// character is never cut in half); `defaultValue` when the file, the section or the key is missing.
std::string ProfileReadString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue);

// The number at the start of the key's value (optional sign, decimal digits, clamped to the int range);
// 0 when the value does not start with one; `defaultValue` when the key is missing or its value empty.
int ProfileReadInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue);

// The section names in file order, each name once; empty when the file is missing.
std::vector<std::string> ProfileSectionNames(const std::string& path);

// Sets one key, adding the section at the end when it is missing and creating the file when it does
// not exist. Every other line stays as it was; the file is replaced atomically and keeps its mode
// (0600 for a new file). False when the file cannot be written or the value cannot be stored (a line
// break, or a name that would not read back).
bool ProfileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Removes one key. True when the key is gone afterwards (also when it was not there).
bool ProfileDeleteKey(const std::string& path, std::string_view section, std::string_view key);

// Removes every section of that name with its keys. True when it is gone afterwards.
bool ProfileEraseSection(const std::string& path, std::string_view section);
