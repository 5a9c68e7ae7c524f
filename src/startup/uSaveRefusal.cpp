#include "uSaveRefusal.h"

#include "uCaption.h"

namespace {

constexpr int ErrorFlags = 16;

// Reads the login's data file again in place of what the login holds; the login stays as it was when
// the file does not read.
void ReadAgain(LoginState& state) {
    RecFileHeader header{};
    SiteTableList sites;
    FileIdentity identity;
    if (ReadDataFile(state.DataFilePath, state.UserInfo.Pwd, header, sites, &identity).result != LoadOk)
        return;
    ClearSiteTable(state);
    state.SiteTable.TakeAll(sites);
    state.FileHeader = header;
    state.DataFileIdentity = identity;
}

} // namespace

bool HandleRefusedSave(LoginState& state, std::string_view section, const SaveReport& report) {
    switch (report.result) {
    case FileChanged:
        // Read before the message box, whose wait may see the user logged out.
        ReadAgain(state);
        MsgBox(section, "msgErrorFileChanged", ErrorFlags);
        return true;
    case FileReadOnly:
        MsgBox(section, "msgErrorFileReadOnly", ErrorFlags);
        return true;
    default:
        return false;
    }
}
