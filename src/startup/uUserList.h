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
// code page holds (the texts are compared as Unicode, case-folded).
bool SameLoginId(std::string_view a, std::string_view b);
// A new ID against a registered one: ASCII letters without regard to case, every other byte exactly.
bool SameNewId(std::string_view a, std::string_view b);

// The index of the first entry that is the same login ID, or -1.
int FindLoginId(const std::vector<std::string>& list, std::string_view id);
// The index of the first entry that is the same new ID, or -1.
int FindNewId(const std::vector<std::string>& list, std::string_view id);

// The status bar's login text: the message text of `key` in `section`, formatted with the user ID and
// the display name (Config.Name).
std::string LoginStatusText(const LoginState& state, std::string_view section, std::string_view key);
