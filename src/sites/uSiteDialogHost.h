// What the site dialogs (the site editor and the site list) need of the main window, and nothing more:
// whether passwords are hidden, the master-password prompt, running a dialog modally, opening a stored
// site's page, and the refresh after the sites were saved. The main window implements it; tests use a fake.
//
// The host also knows the one site editor and the one site list that exist, whoever opened them: the
// openers open no second one, a captured login waits while an editor is open, and a log-out closes both
// as Cancel before the user is gone, so that no dialog ever saves for a user who is no longer the one
// logged in.
#pragma once

#include <functional>
#include <string>

class QCheckBox;
class QDialog;
class QLineEdit;
class QWidget;
class TFList;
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
    // Opens the page of a stored site's address (code-page bytes) as the main window opens its shown
    // site: a domain key gets "www." in front; an address that makes no web page is refused with a
    // message.
    virtual void OpenSite(const std::string& url) = 0;

    // The site editor that exists now (from its creation to its destruction), or nullptr.
    TFListItem* OpenEditor() const { return editor_; }
    // The site list that exists now, or nullptr.
    TFList* OpenList() const { return list_; }
    // The user is being logged out: an open editor, then an open list, is closed as Cancel, and neither
    // saves anything afterwards.
    void CloseSiteDialogs();

private:
    friend class TFListItem; // enters and leaves itself
    friend class TFList;     // the same
    TFListItem* editor_ = nullptr;
    TFList* list_ = nullptr;
};

// A site dialog's masking box was clicked: checked hides the password at once; unchecked shows it
// only after the master password, and only while `stillOwner` holds (a log-out while the prompt was up
// keeps it hidden).
void FollowMaskingBox(SiteDialogHost& host, QWidget* dialog, QCheckBox& box, QLineEdit& password,
                      const std::function<bool()>& stillOwner);
