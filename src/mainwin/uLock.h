// The lock dialog fLock: while it is open the program is locked. It gives QDialog::Accepted only after
// the exact master password; only the Cancel button and closing it by the title bar give
// QDialog::Rejected, on which the opener ends the program. Escape does nothing here: a key pressed to
// dismiss a menu or a tool tip must not end the user's session.
//
// Its lower part shows the current banner picture. When the picture file is missing or cannot be read,
// a plain panel with the program's name takes its place; the dialog opens either way.
#pragma once

#include "uFormTexts.h"
#include "uGlobal.h"

#include <QDialog>

#include <functional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TfLock : public QDialog {
    Q_OBJECT

public:
    explicit TfLock(LoginState& state, QWidget* parent = nullptr);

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
    // A click on the banner picture: runs OnBannerClick when a picture is shown.
    void ADBarClick();

    // What a click on the banner does (count the click, open the banner's address). Empty until the
    // banner client sets it; the name panel shown without a picture takes no clicks.
    std::function<void()> OnBannerClick;

    // True when ADBar shows the banner picture, false when it shows the name panel.
    bool BannerShown() const { return bannerShown_; }

    // The picture file of the current banner: ProgramHome() + "bar1.gif" until the banner client
    // rotates its pictures.
    static std::string CurrentBannerPicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void LoadBanner();

    LoginState& state_;
    FormTexts texts_;
    bool bannerShown_ = false;
};
