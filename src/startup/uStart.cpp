/*
 * Shows the login dialog and, on OK, replaces the shared login state with a user whose data file
 * has been read. The constructor builds the fixed layout, applies the language texts, widens the
 * form to fit them, and offers the registered IDs and any banner picture. btnOkayClick() checks
 * the typed ID and password, loads that user's settings and data file into a separate candidate,
 * and copies them into the shared state only after the file reads. A busy file or a wrong password
 * leaves the dialog open for another try; a missing or unreadable file ends the program. Keys
 * reach FormKeyDown() before the controls, and the banner's clicks come through eventFilter().
 */
#include "uStart.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uConfig.h"
#include "uDataOperation.h"
#include "uFileBytes.h"
#include "uFormSupport.h"
#include "uNewUser.h"
#include "uProgramEnd.h"
#include "uSaveRefusal.h"
#include "uSecretMemory.h"
#include "uUserList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr std::string_view Section = "FStart";
constexpr int ErrorFlags = 16;
// Byte limits in the current code page, not character counts: a character that takes several bytes
// uses up more of the limit.
constexpr int IdBytes = 255;
constexpr int PwdBytes = 255;

} // namespace

// The order matters: BuildControls() registers the controls with texts_, ApplyLanguage() needs
// those registrations, and FitTexts() measures the texts only after they are translated.
TFStart::TFStart(LoginState& state, MainWindowLink& main, QWidget* parent)
    : TKeyPreviewDialog(parent), state_(state), main_(main), texts_(this, std::string(Section)) {
    BuildControls();
    ApplyLanguage(texts_);
    FitTexts();

    // The user list is read only when the state does not already hold one, for example on the
    // first login.
    if (state_.UserList.empty())
        ReadUserList(state_, Section);
    FillUserList();
    LoadBanner();

    // This default opens the real new-user dialog; tests assign their own function in its place.
    ShowNewUser = [this] {
        TFNewUser dialog(state_, main_, this);
        return ExecModal(dialog);
    };
}

void TFStart::FitTexts() {
    const std::initializer_list<LabelRow> rows = {{lbId, cbUserId}, {lbPwd, eUserPwd}};
    // The form widens by the largest need. For example, a label column 12 pixels short and a title
    // that overflows by 20 give extra = 20.
    const int extra =
        std::max({LabelColumnShortfall(rows, MinFieldWidth), TextOverflow(lbTitle), TextOverflow(cbAutoLogin)});
    WidenDialog(this, extra, {lbTitle, Panel1, cbUserId, eUserPwd, cbAutoLogin, Bevel1},
                {btnOkay, btnCancel, btnNewUser, ADBar});
    FitLabelColumn(rows);
}

void TFStart::BuildControls() {
    setWindowTitle(Designed("Vorkey 로그인"));
    SetUpFixedDialog(this, 247, 215);

    lbTitle = new QLabel(Designed("아이디와 비밀번호를 입력해 주세요"), this);
    lbTitle->setGeometry(10, 6, 227, 16);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(8, 24, 231, 70);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(8, 8, 36, 36);
    Image1->setAlignment(Qt::AlignCenter);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        Image1->setPixmap(icon.pixmap(32, 32));
    lbId = new QLabel(Designed("아이디"), Panel1);
    lbId->setGeometry(52, 12, 56, 18);
    cbUserId = new QComboBox(Panel1);
    cbUserId->setEditable(true);
    cbUserId->setInsertPolicy(QComboBox::NoInsert);
    cbUserId->setGeometry(108, 10, 115, 22);
    LimitToCodePage(cbUserId, IdBytes);
    lbPwd = new QLabel(Designed("비밀번호"), Panel1);
    lbPwd->setGeometry(52, 40, 56, 18);
    eUserPwd = new QLineEdit(Panel1);
    eUserPwd->setGeometry(108, 38, 115, 22);
    MakePasswordEdit(eUserPwd);
    LimitToCodePage(eUserPwd, PwdBytes);

    cbAutoLogin = new QCheckBox(Designed("다음 시작시 자동으로 로그인"), this);
    cbAutoLogin->setGeometry(12, 98, 225, 18);
    cbAutoLogin->setChecked(false);

    btnOkay = MakeFormButton(this, "확인", 8, 120, 75, 25);
    btnCancel = MakeFormButton(this, "취소", 86, 120, 75, 25);
    btnNewUser = MakeFormButton(this, "새사용자", 164, 120, 75, 25);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(8, 151, 231, 2);
    ADBar = new QLabel(this);
    ADBar->setGeometry(23, 158, 200, 50);
    ADBar->setAlignment(Qt::AlignCenter);
    ADBar->setCursor(Qt::PointingHandCursor);

    setTabOrder(cbUserId, eUserPwd);
    setTabOrder(eUserPwd, cbAutoLogin);
    setTabOrder(cbAutoLogin, btnOkay);
    setTabOrder(btnOkay, btnCancel);
    setTabOrder(btnCancel, btnNewUser);

    connect(btnOkay, &QPushButton::clicked, this, [this] { btnOkayClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnNewUser, &QPushButton::clicked, this, [this] { btnNewUserClick(); });

    // The form sees keys before its controls.
    PreviewKeysOf({cbUserId, cbUserId->lineEdit(), eUserPwd, cbAutoLogin, btnOkay, btnCancel, btnNewUser});
    ADBar->installEventFilter(this);

    texts_.Add("lbTitle", "TLabel", lbTitle);
    texts_.Add("Panel1", "TPanel", Panel1);
    texts_.Add("Image1", "TImage", Image1);
    texts_.Add("lbId", "TLabel", lbId);
    texts_.Add("cbUserId", "TComboBox", cbUserId);
    texts_.Add("lbPwd", "TLabel", lbPwd);
    texts_.Add("eUserPwd", "TEdit", eUserPwd);
    texts_.Add("cbAutoLogin", "TCheckBox", cbAutoLogin);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("btnCancel", "TButton", btnCancel);
    texts_.Add("btnNewUser", "TButton", btnNewUser);
    texts_.Add("Bevel1", "TBevel", Bevel1);
    texts_.Add("ADBar", "TImage", ADBar);
}

void TFStart::FillUserList() {
    // A copy is trimmed so the current user is not offered, while state_.UserList stays whole for
    // the search in btnOkayClick().
    std::vector<std::string> ids = state_.UserList;
    if (!state_.UserInfo.Id.empty()) {
        // Switching users: offer only the others.
        const int own = FindLoginId(ids, state_.UserInfo.Id);
        if (own >= 0)
            ids.erase(ids.begin() + own);
    }
    for (const std::string& id : ids)
        cbUserId->addItem(ToQString(id));
    // No item is selected and the text is cleared, so the box starts empty unless the last used ID
    // is filled in below.
    cbUserId->setCurrentIndex(-1);
    cbUserId->clearEditText();
    // The last used ID is filled in only at the first login, and only while it still matches a
    // registered ID, letter case aside.
    if (state_.UserInfo.Id.empty()) {
        const std::string last = TConfig(state_, &main_).ReadLastUsedId();
        if (!last.empty() && FindLoginId(state_.UserList, last) >= 0)
            SetEditText(*cbUserId->lineEdit(), ToQString(last));
    }
}

void TFStart::LoadBanner() {
    // The picture of the current banner, as the main window's banner client says; none without one.
    const BannerLink* banner = main_.DialogBanner();
    const std::string picture = banner != nullptr ? banner->BannerPicture() : std::string();
    // Without a banner, a path, or a file at that path, ADBar keeps no picture, and ADBarClick()
    // then ignores clicks.
    if (picture.empty() || !RegularFileExists(picture))
        return;
    const QPixmap pixmap(QString::fromStdString(picture));
    if (!pixmap.isNull())
        ADBar->setPixmap(pixmap);
}

void TFStart::FormShow() {
    if (!cbUserId->currentText().isEmpty())
        eUserPwd->setFocus();
    else
        cbUserId->setFocus();
}


void TFStart::btnOkayClick() {
    const std::string typedId = FromQString(cbUserId->currentText());
    std::string password = FromQString(eUserPwd->text());
    // The password copy is wiped on every return path below, the early refusals included.
    const WipeOnScopeExit wipePassword(password);
    if (typedId.empty()) {
        MsgBox(Section, "msgErrorId", ErrorFlags);
        cbUserId->setFocus();
        return;
    }
    if (password.empty()) {
        MsgBox(Section, "msgErrorPwd", ErrorFlags);
        eUserPwd->setFocus();
        return;
    }
    // The match ignores letter case, so a typed "ABC" finds the registered "abc".
    const int entry = FindLoginId(state_.UserList, typedId);
    if (entry < 0) {
        MsgBox(Section, "msgErrorNotExistId", ErrorFlags);
        cbUserId->setFocus();
        return;
    }

    // The candidate, kept apart from the current login until it has proved itself. The registered
    // spelling names the settings section and the data file: file names are case-sensitive here.
    const std::string id = state_.UserList[static_cast<std::size_t>(entry)];
    LoginState candidate;
    candidate.UserInfo.Id = id;
    candidate.UserInfo.Pwd = password;
    TConfig candidateConfig(candidate, &main_);
    // Defaults are set first, so any value missing from the settings keeps its default after
    // LoadConfig().
    candidateConfig.SetDefault(candidate.Config);
    candidateConfig.LoadConfig(candidate.Config);
    // The folder and the ID are joined with no separator between them, so the folder value must
    // end with one to name a file inside it.
    const std::string path = candidate.Config.SaveFolder + id + ".pwd";

    if (!RegularFileExists(path)) {
        MsgBoxFmt(Section, "msgErrorCantFindFile", {path}, ErrorFlags);
        RequestProgramEnd();
        return;
    }
    // The sites are read aside first, so a file that fails to load leaves the current user whole
    // (a later save can never write an emptied table over anyone's file).
    RecFileHeader header{};
    SiteTableList sites;
    FileIdentity identity;
    // The file is read into locals, so a failure leaves state_ exactly as it was.
    const LoadReport load = ReadDataFile(path, password, header, sites, &identity);
    if (load.result == LoadBusy) {
        // Another program (vorkey-cli, say) holds the file for the moment: neither a wrong password nor
        // a file that cannot be read, so the user may simply try again.
        MsgBox(Section, "msgErrorFileBusy", ErrorFlags);
        eUserPwd->setFocus();
        return;
    }
    // Damage in block 0 means the header itself could not be read, and it gets the same
    // wrong-password message. Damage in a later block falls through to the read error below.
    const bool headerRefused = load.result == LoadCantOpen || load.result == LoadWrongPassword ||
                               load.result == LoadForeign || (load.result == LoadDamaged && load.damagedBlock == 0);
    if (headerRefused) {
        MsgBox(Section, "msgErrorWrongPwd", ErrorFlags);
        eUserPwd->selectAll();
        eUserPwd->setFocus();
        return;
    }
    if (load.result != LoadOk) {
        MsgBox(Section, "msgErrorReadFile", ErrorFlags);
        RequestProgramEnd();
        return;
    }

    // Only now, with the file read, does the candidate replace the current login in the shared
    // state.
    state_.UserInfo = candidate.UserInfo;
    state_.Config = candidate.Config;
    state_.DataFilePath = path;
    state_.FileHeader = header;
    state_.DataFileIdentity = identity;
    ClearSiteTable(state_);
    state_.SiteTable.TakeAll(sites);

    // A header mark of 0 makes the file be saved again at once. A refused save is reported through
    // HandleRefusedSave(), which may read the file again into the state.
    if (state_.FileHeader.HeaderMark == 0) {
        SaveReport report;
        if (!TDataOperation(state_).SaveData(&report))
            HandleRefusedSave(state_, Section, report);
    }

    TConfig config(state_, &main_);
    // A checked box stores both the last used ID and the password. An unchecked box clears the
    // stored password but leaves the last used ID as it was.
    if (cbAutoLogin->isChecked()) {
        config.WriteLastUsedId();
        config.WriteAutoPassword(state_.UserInfo.Pwd);
    } else {
        config.ClearAutoPassword();
    }
    main_.SetLoginStatus(LoginStatusText(state_, Section, "StatusInfo"));
    accept();
}

void TFStart::btnCancelClick() { reject(); }

void TFStart::btnNewUserClick() {
    // ShowNewUser can be empty; then the button does nothing.
    if (ShowNewUser && ShowNewUser() == QDialog::Accepted)
        accept();
}

void TFStart::ADBarClick() {
    // Only a shown picture is a banner to click.
    if (ADBar->pixmap().isNull())
        return;
    if (BannerLink* banner = main_.DialogBanner())
        banner->BannerClick();
}

bool TFStart::FormKeyDown(QWidget* control, int key) {
    // Escape is taken in every control, including the ID box's drop-down list.
    if (key == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    if (!IsEnterKey(key))
        return false;
    // Enter on a focused button clicks that button, Cancel and New user included, not OK.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->click();
        return true;
    }
    // The combo box and its line edit are both checked because, while typing, key events come from
    // the line edit.
    if (control == cbUserId || control == cbUserId->lineEdit()) {
        eUserPwd->setFocus();
        return true;
    }
    if (control == eUserPwd) {
        btnOkay->click();
        return true;
    }
    // Enter in any other control, such as the check box, is left to that control.
    return false;
}

bool TFStart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ADBar) {
        // A click counts only for a left-button release inside the label, so a press dragged off
        // the banner and released outside it does nothing.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            ADBar->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            ADBarClick();
        // Returning false lets ADBar still handle the event itself.
        return false;
    }
    return TKeyPreviewDialog::eventFilter(watched, event);
}
