// The registry stand-in: the values the program keeps for the user account, in one file,
// $XDG_CONFIG_HOME/vorkey/registry, in the profile-file format. A key path is a section (without the
// leading backslash, "[Software\Brenmar\Vorkey]"); a string is "Name=text", an integer
// "Name=dword:" + 8 hex digits, a binary value "Name=hex:" + two hex digits per byte. Key and value
// names are compared without regard to case. The file has mode 0600 and is replaced atomically on
// every write; every read and write goes to the file, nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The registry file.
std::string RegistryFilePath();

class TRegistry {
public:
    // Opens a key such as "\Software\Brenmar\Vorkey\". With `create`, a missing key is made; this fails
    // only when the registry's folder cannot be created or written. Without it, fails when the key does
    // not exist.
    bool OpenKey(std::string_view path, bool create);
    void CloseKey();
    bool IsOpen() const { return open_; }

    bool ValueExists(std::string_view name) const;
    // The stored text of the value; nullopt when the key is not open or the value is absent.
    std::optional<std::string> ReadString(std::string_view name) const;
    // nullopt also when the value is not an integer ("dword:" and up to 8 hex digits).
    std::optional<std::int32_t> ReadInteger(std::string_view name) const;
    // nullopt also when the value is not binary ("hex:" and pairs of hex digits).
    std::optional<std::string> ReadBinary(std::string_view name) const;

    // Writes fail when the key is not open, the file cannot be written, or a string holds a line break.
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view name, std::int32_t value);
    bool WriteBinary(std::string_view name, std::string_view bytes);
    // True when the value is gone afterwards.
    bool DeleteValue(std::string_view name);

private:
    bool Store(std::string_view name, std::string_view text);
    std::string file_;
    std::string key_;
    bool open_ = false;
};
