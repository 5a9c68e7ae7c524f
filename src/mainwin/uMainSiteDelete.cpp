// Deleting the site of the panel.
#include "uMain.h"

#include "uCaption.h"
#include "uDataOperation.h"
#include "uMessageService.h"
#include "uSaveRefusal.h"

void TFVorkey::ActionSiteDelExecute() {
    if (Deleting || sitePos_ < 0)
        return;
    Deleting = true;
    // The site is read before the question: the panel may change while the question is up (browser
    // events go on), and the answer is about the site the question named. Nor is anything deleted for a
    // user who was logged out meanwhile, or for another who logged in.
    const std::string url = eUrlHint_;
    const int position = sitePos_;
    const std::string user = state_.UserInfo.Id;
    const std::string file = state_.DataFilePath;
    if (MsgBoxFmt("FVorkey", "msgQtionDelSite", {url}, MbYesNo | MbIconQuestion) == IdYes && state_.LoggedIn() &&
        state_.UserInfo.Id == user && state_.DataFilePath == file) {
        SaveReport report;
        if (!TDataOperation(state_).DeleteSiteAt(position, url, &report) &&
            !HandleRefusedSave(state_, "FVorkey", report))
            MsgBox("FVorkey", "msgErrorFailSave", MbIconError);
    }
    Deleting = false;
    UpdateSiteInfo();
}
