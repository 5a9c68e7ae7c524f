/*
 * Keeps the named values of one key in a profile-format file, with integers and binary data
 * written as prefixed hex text. OpenKey checks or creates the key's section and remembers the file
 * and section name. Every read then loads the whole file and looks up the value with
 * ProfileTextRead, and every write loads the file, edits the text and replaces the file with mode
 * 0600. An open key is only a remembered name: if the section is removed meanwhile, reads find
 * nothing and the next write adds it again.
 */
#include "uRegistry.h"

#include "uFileBytes.h"
#include "uProfileText.h"
#include "uXdgPaths.h"

#include <unistd.h>

namespace {

constexpr mode_t RegistryFileMode = 0600;
constexpr std::string_view IntegerPrefix = "dword:";
constexpr std::string_view BinaryPrefix = "hex:";
constexpr char HexDigits[] = "0123456789abcdef";

// Backslashes at either end are dropped, so '\Software\App\' and 'Software\App' name the same
// section; inner backslashes stay.
std::string_view KeySection(std::string_view path) {
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return path;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only the text is folded, so the prefix must be lowercase, as both prefixes are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    // The file path always holds the '/' before 'registry', so this yields its folder.
    return path.substr(0, path.rfind('/'));
}

} // namespace

std::string RegistryFilePath() {
    return XdgConfigHome() + "vorkey/registry";
}

bool TRegistry::OpenKey(std::string_view path, bool create) {
    // Any earlier key is closed first, so a failed open leaves the object closed.
    CloseKey();
    const std::string file = RegistryFilePath();
    const std::string section(KeySection(path));
    if (section.empty())
        return false;
    std::string text;
    // A missing file reads as empty text: an open without create then fails, and an open with
    // create writes a new file.
    if (RegularFileExists(file)) {
        std::optional<std::string> bytes = ReadFileBytes(file);
        if (!bytes)
            return false;
        text = std::move(*bytes);
    }
    if (!create) {
        if (!ProfileTextHasSection(text, section))
            return false;
    } else {
        const std::string folder = FolderOf(file);
        // The atomic replace needs write and search rights on the folder, so create fails here
        // even when the section already exists.
        if (!MakeFolders(folder, 0700) || ::access(folder.c_str(), W_OK | X_OK) != 0)
            return false;
        if (!ProfileTextHasSection(text, section)) {
            if (!ProfileTextAddSection(text, section) ||
                !ReplaceFileBytes(file, text, RegistryFileMode, FileModeRule::Force))
                return false;
        }
    }
    file_ = file;
    key_ = section;
    open_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    file_.clear();
    key_.clear();
}

std::optional<std::string> TRegistry::ReadString(std::string_view name) const {
    if (!open_)
        return std::nullopt;
    // The file is read anew on each call; a missing or unreadable file gives nullopt.
    const std::optional<std::string> text = ReadFileBytes(file_);
    if (!text)
        return std::nullopt;
    return ProfileTextRead(*text, key_, name);
}

bool TRegistry::ValueExists(std::string_view name) const {
    return ReadString(name).has_value();
}

std::optional<std::int32_t> TRegistry::ReadInteger(std::string_view name) const {
    const std::optional<std::string> stored = ReadString(name);
    if (!stored || !StartsWithNoCase(*stored, IntegerPrefix))
        return std::nullopt;
    const std::string_view digits = std::string_view(*stored).substr(IntegerPrefix.size());
    // At most 8 hex digits fit 32 bits, and fewer are accepted: 'dword:ff' gives 255, and
    // 'dword:ffffffff' gives -1 after the cast.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = HexValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> TRegistry::ReadBinary(std::string_view name) const {
    const std::optional<std::string> stored = ReadString(name);
    if (!stored || !StartsWithNoCase(*stored, BinaryPrefix))
        return std::nullopt;
    const std::string_view digits = std::string_view(*stored).substr(BinaryPrefix.size());
    // An odd digit count or any non-hex digit rejects the whole value; 'hex:' alone gives empty
    // bytes.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexValue(digits[i]);
        const int low = HexValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return bytes;
}

bool TRegistry::Store(std::string_view name, std::string_view value) {
    if (!open_)
        return false;
    std::string text;
    if (RegularFileExists(file_)) {
        std::optional<std::string> bytes = ReadFileBytes(file_);
        if (!bytes)
            return false;
        text = std::move(*bytes);
    }
    // ProfileTextWrite adds the section again if it has gone since OpenKey, and refuses names or
    // values that would not read back.
    if (!ProfileTextWrite(text, key_, name, value))
        return false;
    return ReplaceFileBytes(file_, text, RegistryFileMode, FileModeRule::Force);
}

bool TRegistry::WriteString(std::string_view name, std::string_view value) {
    return Store(name, value);
}

bool TRegistry::WriteInteger(std::string_view name, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::string text(IntegerPrefix);
    // Always writes 8 lowercase digits, most significant first: -1 becomes 'dword:ffffffff'.
    for (int shift = 28; shift >= 0; shift -= 4)
        text.push_back(HexDigits[(bits >> shift) & 0xF]);
    return Store(name, text);
}

bool TRegistry::WriteBinary(std::string_view name, std::string_view bytes) {
    std::string text(BinaryPrefix);
    text.reserve(BinaryPrefix.size() + bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte gives two lowercase digits, high nibble first: the bytes 0x0A and 0xFF become
        // 'hex:0aff'.
        text.push_back(HexDigits[byte >> 4]);
        text.push_back(HexDigits[byte & 0xF]);
    }
    return Store(name, text);
}

bool TRegistry::DeleteValue(std::string_view name) {
    if (!open_)
        return false;
    std::optional<std::string> text = ReadFileBytes(file_);
    // An unreadable file counts as success only when it is absent, since then the value cannot
    // exist.
    if (!text)
        return !RegularFileExists(file_);
    if (!ProfileTextDeleteKey(*text, key_, name))
        return true;
    return ReplaceFileBytes(file_, *text, RegistryFileMode, FileModeRule::Force);
}
