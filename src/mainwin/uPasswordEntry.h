// The master-password entry shared by the lock dialog and the password prompt: how the edit is set
// up and how what was typed is checked.
#pragma once

#include <string>
#include <string_view>

class QLineEdit;

// Makes `edit` a password edit: "*" for every character, Latin input first, and only characters that
// the code page can hold (a password is code-page bytes).
void SetupPasswordEdit(QLineEdit& edit);

enum class PasswordEntry { Empty, Wrong, Right };

// Checks the edit's text against the master password and tells the user what is wrong:
//   empty                -> message msgErrorPwd (16) of `section`, the edit gets the focus;
//   differs in any byte  -> the edit is emptied and what it held wiped, message msgErrorWrongPwd (16)
//                           of `section`, the edit gets the focus (no trimming, letter case counts);
//   equal                -> Right, nothing shown; the edit is emptied and wiped all the same.
// `section` is the form's name. There is no limit on the number of attempts.
PasswordEntry CheckPasswordEntry(QLineEdit& edit, const std::string& masterPassword, std::string_view section);
