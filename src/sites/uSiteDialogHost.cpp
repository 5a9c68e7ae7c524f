#include "uSiteDialogHost.h"

#include "uList.h"
#include "uListItem.h"

void SiteDialogHost::CloseSiteDialogs() {
    // The editor first: it may be open over the list.
    if (editor_ != nullptr)
        editor_->CloseForLogOut();
    if (list_ != nullptr)
        list_->CloseForLogOut();
}
