#include "uSiteDialogHost.h"

#include "uListItem.h"

void SiteDialogHost::CloseSiteDialogs() {
    if (editor_ != nullptr)
        editor_->CloseForLogOut();
}
