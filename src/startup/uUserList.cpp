/*
 * Treats the section names of the settings file as the list of registered user IDs, and compares
 * IDs without regard to letter case. Comparison converts both IDs from the current code page to
 * UTF-8 and case-folds them, falling back to ASCII-only folding for bytes the code page cannot
 * read. FindLoginId() is the search that the login and switching code builds on. IsUsableUserId()
 * decides which spellings may become an ID, and LoginStatusText() fills the status message with
 * the current user.
 */
#include "uUserList.h"

#include "uCaption.h"
#include "uCodePage.h"
#include "uConfig.h"
#include "uFileBytes.h"
#include "uProfile.h"

#include <QString>

#include <optional>

// Unlike ReadUserList(), this stays silent when the file is missing, and it stores the list in the
// state as a side effect.
bool IsUserListEmpty(LoginState& state) {
    const std::string file = TConfig::SettingsFilePath();
    if (!RegularFileExists(file))
        return true;
    state.UserList = ProfileSectionNames(file);
    return state.UserList.empty();
}

bool ReadUserList(LoginState& state, std::string_view section) {
    const std::string file = TConfig::SettingsFilePath();
    if (!RegularFileExists(file)) {
        MsgBox(section, "msgErrorReadList", 16);
        return false;
    }
    state.UserList = ProfileSectionNames(file);
    return true;
}

namespace {

// Only A–Z are folded; bytes from 0x80 upward stay as they are, so multibyte characters must match
// byte for byte.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool SameAsciiFoldedId(std::string_view a, std::string_view b) {
    // Equal byte lengths are required before any folding, so "abc" never matches "abcd".
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// After conversion, Unicode case folding also matches letters outside ASCII in either case, for
// example "É" and "é".
bool SameLoginId(std::string_view a, std::string_view b) {
    const CodePage& codePage = CodePage::Current();
    const std::optional<std::string> ua = codePage.ToUtf8(a);
    const std::optional<std::string> ub = codePage.ToUtf8(b);
    // Bytes the code page cannot read are compared as they stand, ASCII letters without case.
    if (!ua || !ub)
        return SameAsciiFoldedId(a, b);
    return QString::fromUtf8(*ua).toCaseFolded() == QString::fromUtf8(*ub).toCaseFolded();
}

// Answers the first matching index, or -1 when none matches; callers test for >= 0.
int FindLoginId(const std::vector<std::string>& list, std::string_view id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameLoginId(list[i], id))
            return static_cast<int>(i);
    return -1;
}

// Refuses empty IDs, "." and "..", IDs that begin or end with a space or tab, control bytes and
// DEL, '/' (the ID is joined into the data file path) and square brackets.
bool IsUsableUserId(std::string_view id) {
    if (id.empty() || id == "." || id == "..")
        return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(id.front()) || blank(id.back()))
        return false;
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '[' || c == ']')
            return false;
    }
    return true;
}

// The message's placeholders are filled with the user ID first and the configured name second.
std::string LoginStatusText(const LoginState& state, std::string_view section, std::string_view key) {
    return FormatMessageText(GetMessageText(section, key), {state.UserInfo.Id, state.Config.Name});
}
