// The automatic login at start-up with the stored password.
#pragma once

#include "uGlobal.h"
#include "uMainWindowLink.h"

#include <string_view>

// Logs the last-used user in with `password`: the user must be registered, the data file must exist,
// open with the password and carry our signature, and load. On success the status text is set into
// the main window and the answer is true. A failure at the data file leaves UserInfo (with the
// password), Config and DataFilePath as they were set for that user; the caller empties the password.
// `fileBusy`, when given, tells whether the failure was only that another program held the data file
// at that moment: the stored password may still be right then.
bool AutoLogin(LoginState& state, std::string_view password, MainWindowLink& main, bool* fileBusy = nullptr);
