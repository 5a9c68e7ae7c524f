// The site list FList: every stored site of the logged-in user in a two-column list (address and
// description), sorted by a header click, with adding, modifying and deleting through the site editor
// and the ID and password of the selected site below the list.
//
// Each row keeps the table position and the address bytes of its record. Before a row acts, the record
// at that position must still have that address: of two sites with one address, the row's own is the
// one changed, deleted or shown. The list is filled again from the table after every change and every
// sort, so rows and positions always agree with the table.
//
// A list whose user was logged out, or whose user or data file changed while it was open, saves nothing
// and changes nothing.
#pragma once

#include "uFormSupport.h"
#include "uFormTexts.h"
#include "uGlobal.h"

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SiteDialogHost;

class TFList : public TKeyPreviewDialog {
    Q_OBJECT

public:
    TFList(LoginState& state, SiteDialogHost& host, QWidget* parent = nullptr);
    ~TFList() override;

    QPushButton* btnAdd = nullptr;
    QPushButton* btnModi = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnOkay = nullptr;
    QTreeWidget* ListView = nullptr;
    QLabel* lbId = nullptr;
    QLineEdit* eId = nullptr;
    QLabel* lbPwd = nullptr;
    QLineEdit* ePwd = nullptr;
    QCheckBox* cbMasking = nullptr;

    // Rows from the site table, in table order.
    void FillList();
    // The buttons and the ID and password of the first selected row.
    void UpdateSelection();
    // The table position and address of a row (its record's when it was filled).
    int RowPosition(int row) const;
    std::string RowUrl(int row) const;
    // The selected rows, top to bottom.
    std::vector<int> SelectedRows() const;

    // Handlers.
    void ListViewColumnClick(int column);
    void btnAddClick();
    void btnModiClick();
    void btnDelClick();
    void btnOkayClick();
    void ListViewDblClick();
    void cbMaskingClick();
    bool FormKeyDown(QWidget* control, int key) override;

    // The user is being logged out: closes as Cancel; nothing is saved afterwards.
    void CloseForLogOut();

    const FormTexts& Texts() const { return texts_; }

private:
    void BuildControls();
    // The list's user is still the one logged in, with the same data file, and the list was not closed
    // by a log-out.
    bool OwnerLoggedIn() const;
    // The table position of a row's record: its own position while the record there has the row's
    // address; -1 otherwise.
    int RecordOfRow(int row) const;
    void SelectRow(int row);
    void WipePassword();

    LoginState& state_;
    SiteDialogHost& host_;
    FormTexts texts_;
    TFList* previousList_ = nullptr;
    std::string ownerId_;
    std::string ownerFile_;
    bool closedForLogOut_ = false;
};
