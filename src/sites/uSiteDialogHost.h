// What the site dialogs (the site editor and the site list) need of the main window, and nothing more:
// whether passwords are hidden, the master-password prompt, running a dialog modally, and the refresh
// after the sites were saved. The main window implements it; tests use a fake.
//
// The host also knows the one site editor that exists, whoever opened it: the openers open no second
// one, a captured login waits while one is open, and a log-out closes it as Cancel before the user is
// gone, so that no editor ever saves for a user who is no longer the one logged in.
#pragma once

class QDialog;
class QWidget;
class TFListItem;

class SiteDialogHost {
public:
    virtual ~SiteDialogHost() = default;

    // The main window hides passwords (its menu item mnHide is checked): a site dialog opens with its
    // password masked.
    virtual bool PasswordsHidden() const = 0;
    // Asks for the master password with the password prompt, modally over `over`; true only when the
    // prompt ended with the exact master password.
    virtual bool AskMasterPassword(QWidget* over) = 0;
    // Runs a site dialog modally and answers its result (QDialog::Accepted or QDialog::Rejected).
    virtual int RunModal(QDialog& dialog) = 0;
    // The sites were saved: the main window looks its address up again, then the current page is
    // scanned again without filling.
    virtual void SitesSaved() = 0;

    // The site editor that exists now (from its creation to its destruction), or nullptr.
    TFListItem* OpenEditor() const { return editor_; }
    // The user is being logged out: an open editor is closed as Cancel and saves nothing afterwards.
    void CloseSiteDialogs();

private:
    friend class TFListItem; // enters and leaves itself
    TFListItem* editor_ = nullptr;
};
