// The login dialog: choose a registered user, give the master password, optionally keep it for the
// automatic login at the next start.
#pragma once

#include "uFormTexts.h"
#include "uGlobal.h"
#include "uMainWindowLink.h"

#include "uFormSupport.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TFStart : public TKeyPreviewDialog {
    Q_OBJECT
public:
    TFStart(LoginState& state, MainWindowLink& main, QWidget* parent = nullptr);

    QLabel* lbTitle = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lbId = nullptr;
    QComboBox* cbUserId = nullptr;
    QLabel* lbPwd = nullptr;
    QLineEdit* eUserPwd = nullptr;
    QCheckBox* cbAutoLogin = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnNewUser = nullptr;
    QFrame* Bevel1 = nullptr; // the line above the banner
    QLabel* ADBar = nullptr;

    // Focus to the password when the ID box has text, else to the ID box.
    void FormShow() override;
    // Logs the typed user in; on success the dialog closes with Accepted.
    void btnOkayClick();
    void btnCancelClick();
    // Shows the new-user dialog; when it answers Accepted the login dialog closes (Accepted).
    void btnNewUserClick();
    // A click on the banner picture: the main window's banner counts it and opens its address.
    void ADBarClick();

    // Keys, seen by the form before its controls: Enter in the ID box moves to the password, Enter in
    // the password clicks OK, Escape anywhere clicks Cancel. True when the key was taken.
    bool FormKeyDown(QWidget* control, int key) override;

    // How the new-user button shows the new-user dialog; answers its modal result. Tests replace it.
    std::function<int()> ShowNewUser;

    const FormTexts& Texts() const { return texts_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Once the language is applied: labels as wide as their texts, the form wider where they need it.
    void FitTexts();
    void FillUserList();
    void LoadBanner();

    LoginState& state_;
    MainWindowLink& main_;
    FormTexts texts_;
};
