#include "uNewUser.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uConfig.h"
#include "uDataOperation.h"
#include "uFileBytes.h"
#include "uFormSupport.h"
#include "uProgramEnd.h"
#include "uProgramHome.h"
#include "uSecretMemory.h"
#include "uUserList.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

constexpr std::string_view Section = "FNewUser";
constexpr int ErrorFlags = 16;
constexpr int QuestionFlags = 36;
constexpr int InfoFlags = 64;
constexpr int IdBytes = 255;
constexpr int PwdBytes = 255;

void Refocus(QLineEdit* edit) {
    edit->selectAll();
    edit->setFocus();
}

// A file as it was, to be put back: its bytes written again, or the file removed when there was none.
class FileSnapshot {
public:
    explicit FileSnapshot(std::string path) : path_(std::move(path)), bytes_(ReadFileBytes(path_)) {}
    void Restore() const {
        if (bytes_) {
            ReplaceFileBytes(path_, *bytes_, 0600, FileModeRule::Force);
        } else {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

private:
    std::string path_;
    std::optional<std::string> bytes_;
};

} // namespace

TFNewUser::TFNewUser(LoginState& state, MainWindowLink& main, QWidget* parent)
    : TKeyPreviewDialog(parent), state_(state), main_(main), texts_(this, std::string(Section)) {
    BuildControls();
    // A first run takes the shipped Korean texts and stores that choice, unless a language was chosen
    // before the first start (the LanguageIni value): that one stays.
    const bool firstRun = IsUserListEmpty(state_);
    if (firstRun && state_.LanguageIniName.empty()) {
        state_.LanguageIniName = "Korean.ini";
        TConfig(state_, &main_).WriteLanguageIni();
    }
    ApplyLanguage(texts_);
    FitTexts();
    if (IsUserListEmpty(state_))
        setWindowTitle(QCoreApplication::applicationName());
}

void TFNewUser::FitTexts() {
    const std::initializer_list<LabelRow> rows = {
        {lbId, eUserId}, {lbName, eUserName}, {lbPwd, eUserPwd}, {lbRe, eUserRepwd}};
    WidenDialog(this, std::max(LabelColumnShortfall(rows, MinFieldWidth), TextOverflow(lbTitle)),
                {lbTitle, eUserId, eUserName, eUserPwd, eUserRepwd}, {btnOkay, btnCancel});
    FitLabelColumn(rows);
}

void TFNewUser::BuildControls() {
    setWindowTitle(Designed("새로운 사용자를 등록합니다"));
    SetUpFixedDialog(this, 225, 162);

    lbTitle = new QLabel(Designed("사용자 기본정보를 입력해 주세요"), this);
    lbTitle->setGeometry(10, 8, 205, 16);
    struct Row {
        QLabel*& label;
        QLineEdit*& edit;
        const char* caption;
    };
    const Row rows[] = {{lbId, eUserId, "아이디"},
                        {lbName, eUserName, "이름"},
                        {lbPwd, eUserPwd, "비밀번호"},
                        {lbRe, eUserRepwd, "다시입력"}};
    int top = 30;
    for (const Row& row : rows) {
        row.label = new QLabel(Designed(row.caption), this);
        row.label->setGeometry(12, top + 3, 62, 16);
        row.edit = new QLineEdit(this);
        row.edit->setGeometry(78, top, 137, 21);
        top += 25;
    }
    LimitToCodePage(eUserId, IdBytes);
    LimitToCodePage(eUserName, -1);
    MakePasswordEdit(eUserPwd);
    LimitToCodePage(eUserPwd, PwdBytes);
    MakePasswordEdit(eUserRepwd);
    LimitToCodePage(eUserRepwd, PwdBytes);

    btnOkay = MakeFormButton(this, "확인", 38, 132, 75, 25);
    btnCancel = MakeFormButton(this, "취소", 118, 132, 75, 25);

    setTabOrder(eUserId, eUserName);
    setTabOrder(eUserName, eUserPwd);
    setTabOrder(eUserPwd, eUserRepwd);
    setTabOrder(eUserRepwd, btnOkay);
    setTabOrder(btnOkay, btnCancel);

    connect(btnOkay, &QPushButton::clicked, this, [this] { btnOkayClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    PreviewKeysOf({eUserId, eUserName, eUserPwd, eUserRepwd, btnOkay, btnCancel});

    texts_.Add("lbTitle", "TLabel", lbTitle);
    texts_.Add("lbId", "TLabel", lbId);
    texts_.Add("eUserId", "TEdit", eUserId);
    texts_.Add("lbName", "TLabel", lbName);
    texts_.Add("eUserName", "TEdit", eUserName);
    texts_.Add("lbPwd", "TLabel", lbPwd);
    texts_.Add("eUserPwd", "TEdit", eUserPwd);
    texts_.Add("lbRe", "TLabel", lbRe);
    texts_.Add("eUserRepwd", "TEdit", eUserRepwd);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("btnCancel", "TButton", btnCancel);
    eUserId->setFocus();
}

void TFNewUser::btnOkayClick() {
    const std::string id = FromQString(eUserId->text());
    const std::string name = FromQString(eUserName->text());
    std::string password = FromQString(eUserPwd->text());
    std::string again = FromQString(eUserRepwd->text());
    const WipeOnScopeExit wipePassword(password);
    const WipeOnScopeExit wipeAgain(again);
    if (id.empty()) {
        MsgBox(Section, "msgErrorId", ErrorFlags);
        Refocus(eUserId);
        return;
    }
    // The ID names the user's settings section and data file: one that neither can hold would be
    // registered but could never log in.
    if (!IsUsableUserId(id)) {
        MsgBox(Section, "msgErrorInvalidId", ErrorFlags);
        Refocus(eUserId);
        return;
    }
    if (name.empty()) {
        MsgBox(Section, "msgErrorName", ErrorFlags);
        Refocus(eUserName);
        return;
    }
    if (password.empty()) {
        MsgBox(Section, "msgErrorPwd", ErrorFlags);
        Refocus(eUserPwd);
        return;
    }
    if (password != again) {
        MsgBox(Section, "msgErrorDismatch", ErrorFlags);
        Refocus(eUserPwd);
        return;
    }
    // The login takes a typed ID for the first registered one it equals in this comparison, so any
    // such ID belongs to that user already.
    if (FindLoginId(state_.UserList, id) >= 0) {
        MsgBox(Section, "msgErrorExistId", ErrorFlags);
        Refocus(eUserId);
        return;
    }
    const std::string existing = ProgramHome() + "UserData/" + id + ".pwd";
    if (RegularFileExists(existing) &&
        MsgBoxFmt(Section, "msgQtionExistFile", {id, existing}, QuestionFlags) != 6)
        return;

    // What was logged in before, put back should the new user not come about: a user without a data
    // file or without settings must not be left registered or logged in.
    const RecUserInfo previousUser = state_.UserInfo;
    const RecConfig previousConfig = state_.Config;
    const std::string previousPath = state_.DataFilePath;
    const RecFileHeader previousHeader = state_.FileHeader;
    const auto restoreLogin = [&] {
        state_.UserInfo = previousUser;
        state_.Config = previousConfig;
        state_.DataFilePath = previousPath;
        state_.FileHeader = previousHeader;
    };

    state_.UserInfo.Id = id;
    ReplaceSecret(state_.UserInfo.Pwd, password);
    state_.Config.Name = name;
    TConfig config(state_, &main_);
    config.SetDefault(state_.Config);
    state_.DataFilePath = state_.Config.SaveFolder + id + ".pwd";
    // The data file and its backup as they were, to be put back if the registration fails after
    // they were written (a file the user agreed to replace included).
    const FileSnapshot dataFileBefore(state_.DataFilePath);
    const FileSnapshot backupBefore(state_.BackupFilePath());

    if (!TDataOperation(state_).CreateDataFile()) {
        restoreLogin();
        MsgBox(Section, "msgErrorToSave", ErrorFlags);
        RequestProgramEnd();
        return;
    }
    // Without its settings section the user could never log in. SaveConfig has said what failed; the
    // registration is undone and the dialog stays.
    if (!config.SaveConfig(state_.Config)) {
        dataFileBefore.Restore();
        backupBefore.Restore();
        restoreLogin();
        Refocus(eUserId);
        return;
    }
    state_.UserList.push_back(id);
    ClearSiteTable(state_);
    MsgBox(Section, "msgInfoSuccess", InfoFlags);
    main_.SetLoginStatus(LoginStatusText(state_, Section, "statusInfo"));
    accept();
}

void TFNewUser::btnCancelClick() { reject(); }

bool TFNewUser::FormKeyDown(QWidget* control, int key) {
    if (key == Qt::Key_Escape) {
        // Escape cancels only from the Cancel button; elsewhere it does nothing.
        if (control == btnCancel)
            btnCancel->click();
        return true;
    }
    if (!IsEnterKey(key))
        return false;
    MoveOnEnter(control, key, {eUserId, eUserName, eUserPwd, eUserRepwd}, btnOkay);
    return true;
}
