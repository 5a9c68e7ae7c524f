// The duplicate dialog FFileWizDupli of a merge: an incoming site whose address the merge's table holds
// already. It shows the stored site and the incoming one and acts on the merge's table (the wizard's own
// copy of the user's sites with what the merge has added so far):
//
//   btnPass       skip: the incoming site is dropped; the standing choice becomes skip
//   btnOverwrite  the incoming site's bytes replace the stored site at its position; standing: overwrite
//   btnRename     the URL-change dialog; on OK the incoming site's bytes are added under the new address
//                 (the standing choice stays); on Cancel the dialog stays open to choose again
//
// Every action keeps the incoming record's bytes (texts as stored, no-pop-up flag): only the address of a
// new name is changed. The stored site's position is looked up again when an action runs. The three
// buttons close with OK; closing by the title bar drops the incoming site. A standing choice outlives the
// dialog only when cbAll is checked at its destruction.
#pragma once

#include "uFormSupport.h"
#include "uFormTexts.h"
#include "uGlobal.h"

#include <string>

class FileWizHost;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFFileWizCngName;

// The standing duplicate choice of a merge.
enum TStandingChoice : int {
    scNone = 0,
    scSkip = 1,
    scOverwrite = 2,
};

// What one duplicate came to.
enum TDupliAction : int {
    daNone = 0, // closed without a choice: the incoming site is dropped
    daSkipped = 1,
    daOverwritten = 2,
    daRenamed = 3,
};

// The overwrite action on the merge's table: the stored site with the address `storedUrl` (at
// `position` while it is still there, else the first with that address) gets every byte of the incoming
// one; `position` becomes where it is. With no stored site left, the incoming site is added.
void OverwriteDuplicate(SiteTableList& table, int& position, const std::string& storedUrl, const RecSite& incoming);

class TFFileWizDupli : public TKeyPreviewDialog {
    Q_OBJECT

public:
    // `table` is the merge's table, `incoming` the incoming site, `standing` the wizard's standing choice.
    TFFileWizDupli(SiteTableList& table, const RecSite& incoming, int& standing, FileWizHost& host,
                   QWidget* parent = nullptr);
    ~TFFileWizDupli() override;

    QLabel* lbTitle1 = nullptr;
    QLineEdit* eUrl = nullptr;
    QLabel* lbTitle2 = nullptr;
    QGroupBox* GroupBoxOld = nullptr;
    QLabel* lbOldId = nullptr;
    QLineEdit* eOldId = nullptr;
    QLabel* lbOldPwd = nullptr;
    QLineEdit* eOldPwd = nullptr;
    QLabel* lbOldDescription = nullptr;
    QLineEdit* eOldDescription = nullptr;
    QGroupBox* GroupBoxNew = nullptr;
    QLabel* lbNewId = nullptr;
    QLineEdit* eNewId = nullptr;
    QLabel* lbNewPwd = nullptr;
    QLineEdit* eNewPwd = nullptr;
    QLabel* lbNewDescription = nullptr;
    QLineEdit* eNewDescription = nullptr;
    QCheckBox* cbAll = nullptr;
    QPushButton* btnPass = nullptr;
    QPushButton* btnOverwrite = nullptr;
    QPushButton* btnRename = nullptr;

    // Fills the dialog: the stored site at `position` (its address is the incoming one's).
    void ShowStored(int position);
    // The position of the stored site, and what the dialog did.
    int Position() const { return position_; }
    int Action() const { return action_; }

    void btnPassClick();
    void btnOverwriteClick();
    void btnRenameClick();
    // Enter on a button clicks it; Escape closes as the title bar does.
    bool FormKeyDown(QWidget* control, int key) override;

    // The user is being logged out: the URL-change dialog, then this one, close as Cancel, and nothing of
    // the merge's table changes afterwards.
    void CloseForLogOut();
    TFFileWizCngName* OpenCngName() const { return cngName_; }

    const FormTexts& Texts() const { return texts_; }

private:
    void BuildControls();

    SiteTableList& table_;
    const RecSite& incoming_;
    int& standing_;
    FileWizHost& host_;
    FormTexts texts_;
    std::string storedUrl_;
    int position_ = -1;
    int action_ = daNone;
    bool closedForLogOut_ = false;
    TFFileWizCngName* cngName_ = nullptr;
};
