// Arbitrary profile files edited with the profile writer: a key that was written reads back, a write
// that is refused leaves the file as it was, and every other key keeps its value and every other line
// its bytes. The input is SECTION NUL KEY NUL VALUE NUL TEXT; the text is the file before the write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzTempFolder.h"
#include "uFileBytes.h"
#include "uProfile.h"
#include "uProfileText.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        x = x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y)
            return false;
    }
    return true;
}

// Section and key names that look like entries of the text. Only a guess, used to ask the reader: a
// name that is no entry reads as absent before and after.
std::vector<std::pair<std::string, std::string>> EntriesOf(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string section;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = Trim(text.substr(pos, end - pos));
        if (!line.empty() && line.front() == '[' && line.rfind(']') != std::string_view::npos)
            section = Trim(line.substr(1, line.rfind(']') - 1));
        else if (const std::size_t eq = line.find('='); eq != std::string_view::npos && !section.empty())
            entries.emplace_back(section, std::string(Trim(line.substr(0, eq))));
        pos = end + 1;
    }
    return entries;
}

// True when `after` is `before` with at most the bytes inside one line replaced or bytes inserted at
// one place: no line break of `before` is gone.
bool ChangedInOnePlace(std::string_view before, std::string_view after) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return before.substr(prefix, before.size() - prefix - suffix).find('\n') == std::string_view::npos;
}

void CheckOthersKept(std::string_view before, std::string_view after, std::string_view section, std::string_view key) {
    for (const auto& [s, k] : EntriesOf(before)) {
        if (SameName(s, section) && SameName(k, key))
            continue;
        if (ProfileTextRead(before, s, k) != ProfileTextRead(after, s, k))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzTempFolder() + "Vorkey.ini";
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos)
            return 0;
        part = input.substr(0, nul);
        input.remove_prefix(nul + 1);
    }
    const auto [section, key, value] = parts;
    const std::string before(input);
    if (!ReplaceFileBytes(path, before, 0600, FileModeRule::Force))
        return 0;

    const bool written = ProfileWriteString(path, std::string(section), std::string(key), std::string(value));
    const std::string after = ReadFileBytes(path).value_or(std::string());
    if (written != ProfileCanStore(section, key, value))
        __builtin_trap();
    if (!written) {
        if (after != before)
            __builtin_trap();
        return 0;
    }
    // The value reads back without the blanks around it, cut to the reader's limit (never inside a
    // double-byte character, so one byte shorter at most).
    const std::string_view expected = Trim(value);
    const std::string read = ProfileReadString(path, std::string(section), std::string(key), "\x01-missing");
    if (expected.size() <= ProfileValueLimit ? read != expected
                                             : (read.size() + 1 < ProfileValueLimit || !expected.starts_with(read)))
        __builtin_trap();
    if (!ChangedInOnePlace(before, after))
        __builtin_trap();
    CheckOthersKept(before, after, section, key);

    // Removing the key again changes its one line and nothing else.
    if (!ProfileDeleteKey(path, std::string(section), std::string(key)))
        __builtin_trap();
    const std::string removed = ReadFileBytes(path).value_or(std::string());
    if (!ChangedInOnePlace(removed, after) && !ChangedInOnePlace(after, removed))
        __builtin_trap();
    CheckOthersKept(after, removed, section, key);
    (void)ProfileSectionNames(path);
    (void)ProfileReadInt(path, std::string(section), std::string(key), 7);
    return 0;
}
