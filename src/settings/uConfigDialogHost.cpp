/*
 * Closes whichever settings dialog is registered with the host, as Cancel.
 */
#include "uConfigDialogHost.h"

#include "uConfigForm.h"

void ConfigDialogHost::CloseConfigDialog() {
    if (config_ != nullptr)
        config_->CloseForLogOut();
}
