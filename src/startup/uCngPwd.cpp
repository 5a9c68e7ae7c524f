/*
 * Changes the master password. The dialog checks its three entries, puts the new password into
 * UserInfo.Pwd and saves the data file. If the save fails, the old password is put back; if it
 * succeeds, a stored automatic-login password of this same user is replaced. Keys go through
 * FormKeyDown, so Enter moves between the edits and Escape cancels.
 */
#include "uCngPwd.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uConfig.h"
#include "uDataOperation.h"
#include "uFormSupport.h"
#include "uSaveRefusal.h"
#include "uSecretMemory.h"
#include "uUserList.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr std::string_view Section = "FCngPwd";
constexpr int ErrorFlags = 16;
constexpr int InfoFlags = 64;

} // namespace

TFCngPwd::TFCngPwd(LoginState& state, QWidget* parent)
    : TKeyPreviewDialog(parent), state_(state), texts_(this, std::string(Section)) {
    BuildControls();
    ApplyLanguage(texts_);
    FitTexts();
}

void TFCngPwd::FitTexts() {
    const std::initializer_list<LabelRow> rows = {{lbPwd, ePwd}, {lbCng, eCng}, {lbRe, eRe}};
    WidenDialog(this, LabelColumnShortfall(rows, MinFieldWidth), {ePwd, eCng, eRe}, {btnOkay, btnCancel});
    FitLabelColumn(rows);
}

void TFCngPwd::BuildControls() {
    setWindowTitle(Designed("비밀번호를 변경합니다"));
    SetUpFixedDialog(this, 233, 105);
    struct Row {
        QLabel*& label;
        QLineEdit*& edit;
        const char* caption;
    };
    const Row rows[] = {{lbPwd, ePwd, "현재 비밀번호"}, {lbCng, eCng, "변경할 비밀번호 "}, {lbRe, eRe, "다시 입력"}};
    // Rows are 24 pixels apart, starting at 6, so the edits sit at 6, 30 and 54 and the buttons
    // below them at 77; each label sits 3 lower to line up with its edit's text.
    int top = 6;
    for (const Row& row : rows) {
        row.label = new QLabel(Designed(row.caption), this);
        row.label->setGeometry(8, top + 3, 96, 16);
        row.edit = new QLineEdit(this);
        row.edit->setGeometry(106, top, 119, 21);
        MakePasswordEdit(row.edit);
        // -1 sets no byte limit: only text the code page cannot hold is refused.
        LimitToCodePage(row.edit, -1);
        top += 24;
    }
    btnOkay = MakeFormButton(this, "확인", 38, 77, 75, 24);
    btnCancel = MakeFormButton(this, "취소", 120, 77, 75, 24);

    setTabOrder(ePwd, eCng);
    setTabOrder(eCng, eRe);
    setTabOrder(eRe, btnOkay);
    setTabOrder(btnOkay, btnCancel);

    connect(btnOkay, &QPushButton::clicked, this, [this] { btnOkayClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // The keys of these controls reach FormKeyDown first, which is what lets Enter move between
    // the fields and Escape cancel.
    PreviewKeysOf({ePwd, eCng, eRe, btnOkay, btnCancel});

    texts_.Add("lbPwd", "TLabel", lbPwd);
    texts_.Add("ePwd", "TEdit", ePwd);
    texts_.Add("lbCng", "TLabel", lbCng);
    texts_.Add("eCng", "TEdit", eCng);
    texts_.Add("lbRe", "TLabel", lbRe);
    texts_.Add("eRe", "TEdit", eRe);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("btnCancel", "TButton", btnCancel);
    ePwd->setFocus();
}

void TFCngPwd::btnOkayClick() {
    std::string current = FromQString(ePwd->text());
    std::string changed = FromQString(eCng->text());
    std::string again = FromQString(eRe->text());
    // The three copies are wiped on every return path, the early error returns included.
    const WipeOnScopeExit wipeCurrent(current), wipeChanged(changed), wipeAgain(again);
    // The checks run in this order and stop at the first failure, which shows its message and
    // focuses its edit: empty current, empty new, empty repeat, mismatch, wrong current password.
    if (current.empty()) {
        MsgBox(Section, "msgErrorInputPwd", ErrorFlags);
        ePwd->setFocus();
        return;
    }
    if (changed.empty()) {
        MsgBox(Section, "msgErrorInputCng", ErrorFlags);
        eCng->setFocus();
        return;
    }
    if (again.empty()) {
        MsgBox(Section, "msgErrorInputRe", ErrorFlags);
        eRe->setFocus();
        return;
    }
    // A mismatch focuses the new-password edit, not the repeat.
    if (changed != again) {
        MsgBox(Section, "msgErrorDismatching", ErrorFlags);
        eCng->setFocus();
        return;
    }
    // The current password is compared only once all three entries are filled and agree, so a
    // wrong current password is reported last.
    if (current != state_.UserInfo.Pwd) {
        MsgBox(Section, "msgErrorWrongPwd", ErrorFlags);
        ePwd->setFocus();
        return;
    }

    // The old password is kept so that it can be restored; SaveData is called after the swap, so
    // the file is written with the new password.
    std::string previous = state_.UserInfo.Pwd;
    const WipeOnScopeExit wipePrevious(previous);
    ReplaceSecret(state_.UserInfo.Pwd, changed);
    SaveReport report;
    if (!TDataOperation(state_).SaveData(&report)) {
        // A save that fails writes nothing: the file opens with the old password only, so the login
        // (and the stored automatic-login password) keep it, and the user may try again.
        ReplaceSecret(state_.UserInfo.Pwd, previous);
        // HandleRefusedSave deals with the refusals it recognizes; any other failure gets the
        // generic save message.
        if (!HandleRefusedSave(state_, Section, report))
            MsgBox(Section, "msgErrorFailToSave", ErrorFlags);
        return;
    }
    // The kept automatic login is replaced only when it is this user's: another user's stays theirs,
    // and this user is not logged in automatically without having asked for it.
    TConfig config(state_);
    std::string kept = config.ReadAutoPassword();
    const WipeOnScopeExit wipeKept(kept);
    // An empty kept value means no automatic login is stored, so none is created here.
    if (!kept.empty() && SameLoginId(config.ReadLastUsedId(), state_.UserInfo.Id))
        config.WriteAutoPassword(changed);
    MsgBox(Section, "msgInfoSuccess", InfoFlags);
    accept();
}

void TFCngPwd::btnCancelClick() { reject(); }

// Escape is taken before any other key; every key other than Enter is left to the control.
bool TFCngPwd::FormKeyDown(QWidget* control, int key) {
    if (key == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    if (!IsEnterKey(key))
        return false;
    // btnOkay is the target after the last edit, so Enter in eRe submits.
    MoveOnEnter(control, key, {ePwd, eCng, eRe}, btnOkay);
    return true;
}
