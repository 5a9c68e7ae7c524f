// The master password change: the data file is written again with the new password, which is then in
// force, and a stored automatic-login password is replaced too. A save that fails writes nothing, so the
// old password stays in force everywhere and the dialog stays open.
#pragma once

#include "uFormTexts.h"
#include "uGlobal.h"

#include "uFormSupport.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFCngPwd : public TKeyPreviewDialog {
    Q_OBJECT
public:
    explicit TFCngPwd(LoginState& state, QWidget* parent = nullptr);

    QLabel* lbPwd = nullptr;
    QLineEdit* ePwd = nullptr;
    QLabel* lbCng = nullptr;
    QLineEdit* eCng = nullptr;
    QLabel* lbRe = nullptr;
    QLineEdit* eRe = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;

    // Checks the three entries and changes the password; the dialog closes (Accepted) when done.
    void btnOkayClick();
    void btnCancelClick();

    // Keys, seen by the form before its controls: Enter moves ePwd → eCng → eRe, Enter in eRe clicks
    // OK, Escape anywhere clicks Cancel. True when the key was taken.
    bool FormKeyDown(QWidget* control, int key) override;

    const FormTexts& Texts() const { return texts_; }

private:
    void BuildControls();
    // Once the language is applied: labels as wide as their texts, the form wider where they need it.
    void FitTexts();

    LoginState& state_;
    FormTexts texts_;
};
