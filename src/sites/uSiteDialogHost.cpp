/*
 * Closes the open site dialogs at a log-out, and follows a masking box: checking it hides the
 * password at once, while unchecking it shows the password only after the master password.
 */
#include "uSiteDialogHost.h"

#include "uList.h"
#include "uListItem.h"

#include <QCheckBox>
#include <QLineEdit>

void SiteDialogHost::CloseSiteDialogs() {
    // The editor first: it may be open over the list.
    if (editor_ != nullptr)
        editor_->CloseForLogOut();
    if (list_ != nullptr)
        list_->CloseForLogOut();
}

void FollowMaskingBox(SiteDialogHost& host, QWidget* dialog, QCheckBox& box, QLineEdit& password,
                      const std::function<bool()>& stillOwner) {
    if (box.isChecked()) {
        password.setEchoMode(QLineEdit::Password);
        return;
    }
    const bool right = host.AskMasterPassword(dialog);
    if (right && stillOwner()) {
        password.setEchoMode(QLineEdit::Normal);
    } else {
        box.setChecked(true);
        password.setEchoMode(QLineEdit::Password);
    }
}
