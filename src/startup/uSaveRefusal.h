// What the program does when a save of the logged-in user's data file is refused. Every form that saves
// the user's sites (the start-up dialogs, the password change, the main window, the site dialogs and the
// wizard) hands the save's report to one routine, so the user meets a refusal the same way everywhere.
#pragma once

#include <string_view>

#include "uDataOperation.h"
#include "uGlobal.h"

// Reports a refused save with a message of the form's section (its message texts are under
// `section` + "~"):
// - another program changed the file since this login read it (FileChanged): msgErrorFileChanged; the
//   file is then read again into the login state (sites, header and DataFileIdentity) with the login's
//   password, so the table shows the file as it is now and the user redoes their change on it. Should
//   the file no longer read with that password, the login state stays as it was, and every later save
//   is refused the same way: nothing is ever written over the other program's change;
// - the file's owner made it read-only (FileReadOnly): msgErrorFileReadOnly; nothing else changes.
// Answers true when the refusal was reported here; false for every other outcome (also a success),
// which the caller reports with its own message.
bool HandleRefusedSave(LoginState& state, std::string_view section, const SaveReport& report);
