// The new-user dialog: registers a user with ID, display name and master password and creates the
// user's empty data file. Also what a first run shows.
#pragma once

#include "uFormTexts.h"
#include "uGlobal.h"
#include "uMainWindowLink.h"

#include "uFormSupport.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFNewUser : public TKeyPreviewDialog {
    Q_OBJECT
public:
    TFNewUser(LoginState& state, MainWindowLink& main, QWidget* parent = nullptr);

    QLabel* lbTitle = nullptr;
    QLabel* lbId = nullptr;
    QLineEdit* eUserId = nullptr;
    QLabel* lbName = nullptr;
    QLineEdit* eUserName = nullptr;
    QLabel* lbPwd = nullptr;
    QLineEdit* eUserPwd = nullptr;
    QLabel* lbRe = nullptr;
    QLineEdit* eUserRepwd = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;

    // Registers the user; on success the dialog closes with Accepted (modal result OK).
    void btnOkayClick();
    void btnCancelClick();

    // Keys, seen by the form before its controls: Enter moves from the ID to the name, the password
    // and the re-entry, and in the re-entry clicks OK; Escape clicks Cancel only while Cancel has the
    // focus. True when the key was taken.
    bool FormKeyDown(QWidget* control, int key) override;

    const FormTexts& Texts() const { return texts_; }

private:
    void BuildControls();
    // Once the language is applied: labels as wide as their texts, the form wider where they need it.
    void FitTexts();

    LoginState& state_;
    MainWindowLink& main_;
    FormTexts texts_;
};
