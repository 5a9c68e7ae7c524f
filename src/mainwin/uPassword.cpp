/*
 * Builds the master-password prompt at fixed places and sizes, hands its control texts to
 * FormTexts so a language file can replace them, and checks what was typed through
 * CheckPasswordEntry. Enter in ePwd is caught by the event filter before the edit sees it and
 * turned into a click on btnOkay, so both ways run the same check. The dialog closes as Accepted
 * only on a Right result; otherwise it stays open with the edit emptied.
 */
#include "uPassword.h"

#include "uCaption.h"
#include "uPasswordEntry.h"

#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int ClientWidth = 209;
constexpr int ClientHeight = 74;
constexpr int HangeulCharset = 129;

// The design-time texts are written here in UTF-8; they are what a Korean language file would give.
QString Design(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TFPassword::TFPassword(LoginState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), texts_(this, "FPassword") {
    setWindowTitle(Design("비밀번호 입력"));
    setFont(QFont(Design("굴림"), 9));
    texts_.SetFontCharset(HangeulCharset);
    // The size fits the controls placed below: ePwd starts at x 8 and is 193 wide, so it ends at
    // 201, leaving 8 pixels of the 209; both buttons end at 201 as well.
    setFixedSize(ClientWidth, ClientHeight);

    lbTitle = new QLabel(Design("비밀번호를 입력해 주십시오"), this);
    lbTitle->move(8, 8);

    ePwd = new QLineEdit(this);
    ePwd->setGeometry(8, 24, 193, 20);
    SetupPasswordEdit(*ePwd);

    btnOkay = new QPushButton(Design("확인"), this);
    btnOkay->setGeometry(64, 48, 65, 21);

    btnCancel = new QPushButton(Design("취소"), this);
    btnCancel->setGeometry(136, 48, 65, 21);

    setTabOrder(ePwd, btnOkay);
    setTabOrder(btnOkay, btnCancel);
    ePwd->setFocus();

    connect(btnOkay, &QPushButton::clicked, this, &TFPassword::btnOkayClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Key preview: the form sees ePwd's keys before the edit does.
    ePwd->installEventFilter(this);

    // The names and class names given here key the language file's entries, so FormCreate has to
    // run after every Add for ApplyLanguage to reach all four controls.
    texts_.Add("lbTitle", "TLabel", lbTitle);
    texts_.Add("ePwd", "TEdit", ePwd);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("btnCancel", "TButton", btnCancel);
    FormCreate();

    // Centred on the desktop (the screen of the opening window, when there is one).
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Worked example: an available area of 1920 x 1040 has centre (959, 519); less half the dialog
    // (104, 37) puts it at (855, 482).
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFPassword::FormCreate() {
    ApplyLanguage(texts_);
    // The language file may give a longer or shorter title, so the label is resized to its new
    // text.
    lbTitle->adjustSize();
}

void TFPassword::btnOkayClick() {
    // Empty and Wrong leave the dialog open, with the focus back in the edit for another try.
    if (CheckPasswordEntry(*ePwd, state_.UserInfo.Pwd, texts_.Name()) == PasswordEntry::Right)
        accept();
}

void TFPassword::ePwdKeyDown(QKeyEvent& event) {
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        event.accept();
        btnOkay->click();
    }
}

bool TFPassword::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ePwd && event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // Cleared first so that isAccepted afterwards tells only whether ePwdKeyDown took the key;
        // a taken key returns true and never reaches the edit, any other key goes on to it.
        key.ignore();
        ePwdKeyDown(key);
        if (key.isAccepted())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
