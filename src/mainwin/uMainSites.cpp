// The main window and the site dialogs: what the site editor and the site list reach of the window,
// adding the current page and modifying the shown site with the site editor, the site list, and
// confirming a login that the browser tracker captured.
#include "uMain.h"

#include "uForeground.h"
#include "uList.h"
#include "uListItem.h"
#include "uPageAddress.h"
#include "uPassword.h"
#include "uSecretMemory.h"

#include <QCheckBox>
#include <QLineEdit>

// ---- The window as the site dialogs see it ----

class TFVorkey::SiteLink : public SiteDialogHost {
public:
    explicit SiteLink(TFVorkey& window) : w_(window) {}

    bool PasswordsHidden() const override { return w_.mnHide->isChecked(); }

    bool AskMasterPassword(QWidget* over) override {
        TFPassword prompt(w_.state_, over);
        return w_.RunDialog(prompt) == QDialog::Accepted;
    }

    int RunModal(QDialog& dialog) override { return w_.RunDialog(dialog); }

    void SitesSaved() override {
        w_.UpdateSiteInfo();
        // The saved site may be the page in front: its login form enables Fill at once.
        if (w_.FBrowser && w_.state_.LoggedIn())
            w_.FBrowser->ScanBrowser(w_.FBrowser->CurrentBrowser, smDetect);
    }

    void OpenSite(const std::string& url) override { w_.OpenPage(StoredSiteAddress(url), url); }

private:
    TFVorkey& w_;
};

SiteDialogHost& TFVorkey::SiteHost() {
    if (!siteHost_)
        siteHost_ = std::make_unique<SiteLink>(*this);
    return *siteHost_;
}

bool TFVorkey::SiteEditorOpen() const {
    return siteHost_ && siteHost_->OpenEditor() != nullptr;
}

// ---- Add and modify ----

void TFVorkey::ActionSiteAddExecute() {
    EditSite(TFListItem::ModeAddFromPage);
}

void TFVorkey::ActionSiteModiExecute() {
    if (SiteFound)
        EditSite(TFListItem::ModeModifyShown);
}

void TFVorkey::EditSite(int mode) {
    // While the program is locked no site is shown or changed; the lock dialog stays in front.
    if (!state_.LoggedIn() || locked_ || SiteEditorOpen())
        return;
    int result;
    {
        TFListItem editor(state_, SiteHost(), this);
        editor.Mode = mode;
        if (mode == TFListItem::ModeAddFromPage) {
            editor.SetEditBytes(*editor.eUrl, FromQString(eCurURL->text()));
            if (FBrowser)
                editor.SetEditBytes(*editor.eDescription, FBrowser->GetBrowserTitle(FBrowser->CurrentBrowser));
        } else {
            // The site as the panel shows it, in the stored bytes.
            editor.EditPosition = sitePos_; // of two sites with one address, the one shown
            editor.SetEditBytes(*editor.eUrl, eUrlHint_);
            editor.SetEditBytes(*editor.eId, siteId_);
            editor.SetEditBytes(*editor.ePwd, sitePwd_);
            editor.SetEditBytes(*editor.eDescription, siteCaptionHint_);
            editor.cbNoPopup->setChecked(SiteNoPopup);
        }
        result = RunDialog(editor);
    }
    if (result == QDialog::Accepted)
        StartMsgTimer(false);
    UpdateSiteInfo();
}

// ---- The site list ----

void TFVorkey::ActionSiteListExecute() {
    if (!state_.LoggedIn() || locked_ || (siteHost_ && siteHost_->OpenList() != nullptr))
        return;
    {
        TFList list(state_, SiteHost(), this);
        RunDialog(list);
    }
    UpdateSiteInfo();
}

// ---- Captured logins ----

void TFVorkey::WMLoginCaptured() {
    // Nothing is stored for a locked program either, nor while the data-file wizard works on the whole
    // table (its save would then meet a file changed under it); the captured texts stay for the next
    // capture.
    if (!FBrowser || !state_.LoggedIn() || locked_ || SiteEditorOpen() ||
        (fileWizHost_ && fileWizHost_->OpenWizard() != nullptr))
        return;
    {
        TFListItem editor(state_, SiteHost(), this);
        editor.Mode = TFListItem::ModeCaptured;
        editor.SetEditBytes(*editor.eUrl, FBrowser->CapturedUrl);
        editor.SetEditBytes(*editor.eDescription, FBrowser->CapturedTitle);
        editor.SetEditBytes(*editor.eId, FBrowser->CapturedId);
        editor.SetEditBytes(*editor.ePwd, FBrowser->CapturedPwd);
        // Only a login with both an ID and a password is offered; otherwise the captured texts stay
        // for the next capture to complete.
        if (!editor.EditBytes(*editor.eId).empty() && !editor.EditBytes(*editor.ePwd).empty()) {
            ForceForegroundWindow(this);
            const int result = RunDialog(editor);
            if (result == QDialog::Accepted)
                StartMsgTimer(true);
            else if (HiddenToTray)
                AnimateTray(false);
            // Shown once, gone: the tracker (a new one, should the old have been replaced meanwhile)
            // keeps nothing of this login.
            if (FBrowser) {
                FBrowser->CapturedUrl.clear();
                FBrowser->CapturedTitle.clear();
                WipeString(FBrowser->CapturedId);
                WipeString(FBrowser->CapturedPwd);
            }
        }
    }
    UpdateSiteInfo();
}
