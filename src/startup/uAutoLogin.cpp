#include "uAutoLogin.h"

#include "uConfig.h"
#include "uDataOperation.h"
#include "uFileBytes.h"
#include "uUserList.h"

bool AutoLogin(LoginState& state, std::string_view password, MainWindowLink& main, bool* fileBusy) {
    if (fileBusy)
        *fileBusy = false;
    if (password.empty())
        return false;
    TConfig config(state, &main);
    const std::string lastUsed = config.ReadLastUsedId();
    if (lastUsed.empty())
        return false;
    // The list is read as the login dialog reads it, and a missing file is reported with its message.
    ReadUserList(state, "FStart");
    const int entry = FindLoginId(state.UserList, lastUsed);
    if (entry < 0)
        return false;
    // The registered spelling names the settings section and the data file (file names are
    // case-sensitive here).
    const std::string id = state.UserList[static_cast<std::size_t>(entry)];

    state.UserInfo.Pwd = std::string(password);
    state.UserInfo.Id = id;
    config.LoadConfig(state.Config);
    state.DataFilePath = state.Config.SaveFolder + id + ".pwd";

    if (!RegularFileExists(state.DataFilePath))
        return false;
    // One read checks the header (password and signature) and loads the sites.
    LoadReport report;
    if (!TDataOperation(state).LoadData(state.DataFilePath, password, state.FileHeader, &report)) {
        if (fileBusy)
            *fileBusy = report.result == LoadBusy;
        return false;
    }
    main.SetLoginStatus(LoginStatusText(state, "TConfig", "StatusInfo"));
    return true;
}
