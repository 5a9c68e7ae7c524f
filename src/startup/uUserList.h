// The user list (the section names of "Vorkey.ini") and how user IDs are compared.
#pragma once

#include "uGlobal.h"

#include <string>
#include <string_view>
#include <vector>

// Without "Vorkey.ini": true, and the list stays as it was. Otherwise the list becomes the file's
// section names in file order, and the answer is whether there are none.
bool IsUserListEmpty(LoginState& state);

// Reads the list again from "Vorkey.ini" for a dialog of the form `section`; without the file it shows
// that form's msgErrorReadList (flags 16), leaves the list as it was and answers false.
bool ReadUserList(LoginState& state, std::string_view section);

// A login ID against a registered one: equal without regard to letter case, for every letter the
// code page holds (the texts are compared as Unicode, case-folded). Every check of an ID against the
// registered ones uses it: the login, the automatic login, the new-user check (an ID the login would
// take for a registered user's is that user's), the password change's kept automatic login.
bool SameLoginId(std::string_view a, std::string_view b);
// ASCII letters without regard to case, every other byte exactly: how SameLoginId compares texts the
// code page cannot read.
bool SameAsciiFoldedId(std::string_view a, std::string_view b);

// The index of the first entry that is the same login ID, or -1.
int FindLoginId(const std::vector<std::string>& list, std::string_view id);

// Whether a new user's ID can name a settings section and a data file, and read back the same: not
// empty, no blank (space or tab) at its start or end, none of the bytes "/", "[", "]", NUL or another
// control character (a line break among them), and not "." or ".." as a whole.
bool IsUsableUserId(std::string_view id);

// The status bar's login text: the message text of `key` in `section`, formatted with the user ID and
// the display name (Config.Name).
std::string LoginStatusText(const LoginState& state, std::string_view section, std::string_view key);
