/*
 * Reads and edits section/key profile files through whole-file reads and atomic replacement; the
 * ProfileText functions parse and edit the text. Reads give the default when the file or key is
 * missing, and cut values to ProfileValueLimit bytes. Each write reads the whole file, changes it
 * in memory and replaces it in one step, creating it with mode 0600 when it is new.
 */
#include "uProfile.h"

#include "uCodePage.h"
#include "uFileBytes.h"
#include "uProfileText.h"

#include <climits>
#include <optional>

namespace {

constexpr mode_t NewFileMode = 0600;

// When the cut leaves a double-byte character's lead byte last, that byte is dropped too, so no
// half character remains.
std::string Limited(std::string value) {
    if (value.size() > ProfileValueLimit) {
        value.resize(ProfileValueLimit);
        if (CodePage::Current().EndsWithLeadByte(value))
            value.pop_back();
    }
    return value;
}

std::optional<std::string> ReadValue(const std::string& path, std::string_view section, std::string_view key) {
    const std::optional<std::string> text = ReadFileBytes(path);
    if (!text)
        return std::nullopt;
    return ProfileTextRead(*text, section, key);
}

} // namespace

std::string ProfileReadString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
    std::optional<std::string> value = ReadValue(path, section, key);
    return Limited(value ? std::move(*value) : std::string(defaultValue));
}

int ProfileReadInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue) {
    const std::optional<std::string> found = ReadValue(path, section, key);
    // A key present with an empty value counts as missing: it gives defaultValue, not 0.
    if (!found || found->empty())
        return defaultValue;
    const std::string value = Limited(*found);
    std::size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '-' || value[pos] == '+')) {
        negative = value[pos] == '-';
        ++pos;
    }
    // Parsing stops at the first non-digit: "12ab" gives 12 and "abc" gives 0. The magnitude is
    // held at INT_MAX+1, so "-99999999999" gives INT_MIN, and a positive number that large is cut
    // to INT_MAX below.
    long long number = 0;
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        number = number * 10 + (value[pos] - '0');
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        number = INT_MAX;
    return static_cast<int>(number);
}

std::vector<std::string> ProfileSectionNames(const std::string& path) {
    const std::optional<std::string> text = ReadFileBytes(path);
    if (!text)
        return {};
    return ProfileTextSections(*text);
}

bool ProfileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    if (!ProfileCanStore(section, key, value))
        return false;
    std::string text;
    // A missing file starts from empty text. An existing one that cannot be read fails, rather
    // than being overwritten with only the new key.
    if (RegularFileExists(path)) {
        std::optional<std::string> old = ReadFileBytes(path);
        if (!old)
            return false;
        text = std::move(*old);
    }
    if (!ProfileTextWrite(text, section, key, value))
        return false;
    return ReplaceFileBytes(path, text, NewFileMode, FileModeRule::KeepExisting);
}

bool ProfileDeleteKey(const std::string& path, std::string_view section, std::string_view key) {
    // With no file, there is nothing to delete, and that counts as success.
    if (!RegularFileExists(path))
        return true;
    std::optional<std::string> text = ReadFileBytes(path);
    if (!text)
        return false;
    // The key was not there: nothing changed, so nothing is written and the answer is success.
    if (!ProfileTextDeleteKey(*text, section, key))
        return true;
    return ReplaceFileBytes(path, *text, NewFileMode, FileModeRule::KeepExisting);
}

bool ProfileEraseSection(const std::string& path, std::string_view section) {
    if (!RegularFileExists(path))
        return true;
    std::optional<std::string> text = ReadFileBytes(path);
    if (!text)
        return false;
    // As with keys, an absent section is success with no write.
    if (!ProfileTextEraseSection(*text, section))
        return true;
    return ReplaceFileBytes(path, *text, NewFileMode, FileModeRule::KeepExisting);
}
