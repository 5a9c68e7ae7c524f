// The lock dialog fLock: while it is open the program is locked. It gives QDialog::Accepted only after
// the exact master password; only the Cancel button and closing it by the title bar give
// QDialog::Rejected, on which the opener ends the program. Escape does nothing here: a key pressed to
// dismiss a menu or a tool tip must not end the user's session.
//
// Its lower part shows the current banner picture. When the picture file is missing or cannot be read,
// a plain panel with the program's name takes its place; the dialog opens either way.
#pragma once

#include "uBannerLink.h"
#include "uFormTexts.h"
#include "uGlobal.h"

#include <QDialog>

#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TfLock : public QDialog {
    Q_OBJECT

public:
    // `banner` names the picture to show and takes the clicks on it; without one the name panel shows.
    explicit TfLock(LoginState& state, BannerLink* banner = nullptr, QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* ePwd;
    QPushButton* btnOkay;
    QPushButton* btnCancel;
    QFrame* Bevel1;
    QLabel* ADBar;

    // Checks ePwd against the logged-in user's master password; closes with Accepted when it matches,
    // otherwise shows why and stays open.
    void btnOkayClick();
    // A click on the banner picture: the banner counts it and opens its address (OnBannerClick). The
    // name panel shown without a picture takes no clicks.
    void ADBarClick();
    void OnBannerClick();

    // True when ADBar shows the banner picture, false when it shows the name panel.
    bool BannerShown() const { return bannerShown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void LoadBanner();

    LoginState& state_;
    BannerLink* banner_;
    FormTexts texts_;
    bool bannerShown_ = false;
};
