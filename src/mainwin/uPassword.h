// The password prompt FPassword: asks for the master password before a hidden password is shown in
// clear. The caller shows it modally, created for one question, and goes on only when the result is
// QDialog::Accepted, which it gives for the exact master password alone; Cancel, Escape and closing
// it by the title bar give QDialog::Rejected.
#pragma once

#include "uFormTexts.h"
#include "uGlobal.h"

#include <QDialog>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class TFPassword : public QDialog {
    Q_OBJECT

public:
    explicit TFPassword(LoginState& state, QWidget* parent = nullptr);

    QLabel* lbTitle;
    QLineEdit* ePwd;
    QPushButton* btnOkay;
    QPushButton* btnCancel;

    // Checks ePwd against the logged-in user's master password; closes with Accepted when it matches,
    // otherwise shows why and stays open.
    void btnOkayClick();
    // A key pressed in ePwd (the form sees it first): Enter clicks btnOkay and takes the key.
    void ePwdKeyDown(QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();

    LoginState& state_;
    FormTexts texts_;
};
