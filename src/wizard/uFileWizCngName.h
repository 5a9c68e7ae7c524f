// The URL-change dialog FFileWizCngName of a merge: asks for the address under which a duplicate site is
// added. OK takes only an address that is not empty and that no site of the merge's table has (the
// table the merge builds, with the sites it has added so far); the dialog then closes with OK and
// NewUrl holds the address as code-page bytes.
#pragma once

#include "uFormSupport.h"
#include "uFormTexts.h"
#include "uGlobal.h"

#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

class TFFileWizCngName : public TKeyPreviewDialog {
    Q_OBJECT

public:
    // `table` is the merge's table; `url` the duplicate's address that the edit starts with.
    TFFileWizCngName(const SiteTableList& table, std::string_view url, QWidget* parent = nullptr);

    QLabel* lbTitle = nullptr;
    QLineEdit* eUrl = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;

    // The address taken by OK.
    std::string NewUrl;

    void btnOkayClick();
    void btnCancelClick();
    // Enter in eUrl clicks OK, Enter on a button clicks it, Escape anywhere clicks Cancel.
    bool FormKeyDown(QWidget* control, int key) override;

    // The user is being logged out: closes as Cancel.
    void CloseForLogOut();

    const FormTexts& Texts() const { return texts_; }

private:
    void BuildControls();

    const SiteTableList& table_;
    FormTexts texts_;
};
