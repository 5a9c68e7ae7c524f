// The text of a profile (ini) file, read and edited with the Windows rules: section and key names
// compared without regard to ASCII case, blanks around names and values removed, ";" comments and
// lines without "=" ignored, a UTF-8 byte-order mark and CR LF line ends accepted. Editing changes
// only the line concerned; every other byte of the text stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value of the first such key in the first section of that name; nullopt when there is none.
std::optional<std::string> ProfileTextRead(std::string_view text, std::string_view section, std::string_view key);

// The section names in file order; a name that appears again (in any case) is listed once.
std::vector<std::string> ProfileTextSections(std::string_view text);

// True when the names and the value can be stored so that they read back the same: no line breaks,
// no empty names, no blanks around names, and a key that starts with neither ";" nor "[" and holds no "=".
bool ProfileCanStore(std::string_view section, std::string_view key, std::string_view value);

// Sets the key: its line is replaced in place, or a new line follows the section's last entry, or the
// section is appended at the end. False (text unchanged) when ProfileCanStore refuses.
bool ProfileTextWrite(std::string& text, std::string_view section, std::string_view key, std::string_view value);

// Removes the line of the key that ProfileTextRead would find. True when a line was removed.
bool ProfileTextDeleteKey(std::string& text, std::string_view section, std::string_view key);

// Removes every section of that name with all its lines. True when something was removed.
bool ProfileTextEraseSection(std::string& text, std::string_view section);

// Appends an empty section when none of that name exists. False (text unchanged) for a name that
// ProfileCanStore would refuse.
bool ProfileTextAddSection(std::string& text, std::string_view section);

// True when a section of that name exists.
bool ProfileTextHasSection(std::string_view text, std::string_view section);
