/*
 * Builds and runs the settings dialog. A TFConfig registers itself with its ConfigDialogHost while
 * it exists, lays out its controls, and fills them from the login state's RecConfig. On OK it
 * writes the settings back in a fixed, numbered order. It remembers the user ID and data file it
 * opened for, and after each step that may run events (a message, the folder chooser, the
 * browser-mode switch) it checks that this owner is still logged in, closing as Cancel when not.
 * HasUrlScheme and CompleteDefaultUrl normalise the typed default address.
 */
#include "uConfigForm.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uConfig.h"
#include "uConfigDialogHost.h"
#include "uFileMove.h"
#include "uMessageService.h"
#include "uSecretMemory.h"
#include "uUserList.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The language file's section holding this form's control texts, hints and messages.
constexpr std::string_view Section = "FConfig";
// The designed size of the form; FitTexts only ever enlarges the form from it.
constexpr int DesignedWidth = 341;
constexpr int DesignedHeight = 454;
constexpr int Indent = 18; // of the controls that belong to the radio button above them
// Left, top, right and bottom margins inside each of the three group boxes.
const QMargins GroupMargins(8, 2, 8, 4);

// A design-time text (UTF-8 in the source) as code-page bytes.
std::string DesignBytes(const char* utf8) {
    // Used as the fallback text when the language file lacks a key.
    return FromQString(Designed(utf8));
}

// A looked-up text as a tool tip shows it: lines separated by "\n".
QString HintText(const std::string& bytes) {
    QString text = ToQString(bytes);
    // Language files may carry Windows line ends; this leaves a single "\n" for each hint line
    // break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString FolderText(const std::string& folder) {
    // The folder is file-system bytes, so Qt's file-name decoding is used instead of the code
    // page.
    return QFile::decodeName(QByteArray::fromStdString(folder));
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The spin box's background: the window background while it takes input, the button face while not.
void ColourCountBox(QSpinBox* box, bool enabled) {
    QPalette palette = box->palette();
    // The style's standard palette, not the box's current one, so repeated calls never build on a
    // colour set earlier.
    const QPalette standard = box->style()->standardPalette();
    const QColor colour =
        enabled ? standard.color(QPalette::Active, QPalette::Base) : standard.color(QPalette::Active, QPalette::Button);
    // Every colour group gets the same base, so the box looks the same whether or not the dialog
    // is active.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    box->setPalette(palette);
}

} // namespace

bool HasUrlScheme(std::string_view address) {
    const std::size_t end = address.find("://");
    if (end == std::string_view::npos || end == 0 || !IsAsciiLetter(address[0]))
        return false;
    return std::all_of(address.begin() + 1, address.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'; });
}

std::string CompleteDefaultUrl(std::string_view typed) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!typed.empty() && blank(typed.front()))
        typed.remove_prefix(1);
    while (!typed.empty() && blank(typed.back()))
        typed.remove_suffix(1);
    if (typed.empty())
        return std::string(DefaultHomePage);
    if (HasUrlScheme(typed))
        return std::string(typed);
    return "http://" + std::string(typed);
}

// The owner's ID and data file are copied at creation, so OwnerLoggedIn can recognise a later
// log-out or user switch.
TFConfig::TFConfig(LoginState& state, ConfigDialogHost& host, QWidget* parent)
    : TKeyPreviewDialog(parent), state_(state), host_(host), texts_(this, std::string(Section)),
      ownerId_(state.UserInfo.Id), ownerFile_(state.DataFilePath) {
    // The host's previous dialog is kept, so the destructor can restore it if this one goes first.
    previousConfig_ = host_.config_;
    host_.config_ = this;
    // The controls must exist before their texts are applied, and FitTexts comes last so it
    // measures the final texts.
    BuildControls();
    ApplyLanguage(texts_);
    FillControls();
    SetHints();
    FitTexts();
}

TFConfig::~TFConfig() {
    // Only when this dialog is still the host's current one; otherwise a later dialog's
    // registration is left in place.
    if (host_.config_ == this)
        host_.config_ = previousConfig_;
}

void TFConfig::BuildControls() {
    // The designed texts are the built-in fallbacks; ApplyLanguage replaces those the language
    // file has.
    setWindowTitle(Designed("환경설정"));
    // The dialog is fixed at the designed size here; FitTexts sets the final fixed size.
    SetUpFixedDialog(this, DesignedWidth, DesignedHeight);

    // The user: the ID as plain text, the display name, the title behind them.
    eID = new QLineEdit(this);
    eID->setReadOnly(true);
    eID->setFrame(false);
    eID->setFocusPolicy(Qt::NoFocus);
    // The base is set to the window colour, so the read-only ID blends into the form like a label.
    QPalette idPalette = eID->palette();
    idPalette.setColor(QPalette::Base, idPalette.color(QPalette::Window));
    eID->setPalette(idPalette);
    eName = new QLineEdit(this);
    eName->setFixedWidth(100);
    LimitToCodePage(eName, -1);
    lbTitle = new QLabel(Designed("님의 환경 설정 정보입니다."), this);

    gbSecurity = new QGroupBox(Designed(" 보안 "), this);
    cbAutoLogin = new QCheckBox(Designed("Vorkey 시작시 자동 로그인"), gbSecurity);
    rbAutoExitNot = new QRadioButton(Designed("자동 종료 사용 안함"), gbSecurity);
    rbAutoExit = new QRadioButton(Designed("자동 종료 사용"), gbSecurity);
    GroupBox = new QGroupBox(gbSecurity);
    lbAutoExit1 = new QLabel(Designed("보안을 위해"), GroupBox);
    seAutoExitTime = new QSpinBox(GroupBox);
    // Whole numbers from 1 to 999 only (at most 3 digits); a number out of range typed into it becomes
    // the nearest bound when the focus leaves it.
    seAutoExitTime->setRange(MinAutoExitTime, MaxAutoExitTime);
    seAutoExitTime->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    seAutoExitTime->setValue(1);
    seAutoExitTime->setFixedWidth(52);
    // The count is of 6-second ticks of the idle timer, and the label says so.
    lbAutoExit2 = new QLabel(Designed("× 6초 동안 사용하지 않으면 연결끊기"), GroupBox);

    gbBrowser = new QGroupBox(Designed(" 브라우저 "), this);
    rbManual = new QRadioButton(Designed("수동모드"), gbBrowser);
    rbAutomatic = new QRadioButton(Designed("자동모드"), gbBrowser);
    cbLogin = new QCheckBox(Designed("자동으로 사이트 정보 가져오기"), gbBrowser);
    cbAutoFill = new QCheckBox(Designed("Fill 버튼 누를 필요 없이 자동으로 폼 채움"), gbBrowser);

    gbETC = new QGroupBox(Designed(" 기타 "), this);
    lbDefaultUrl = new QLabel(Designed("기본 URL"), gbETC);
    eDefaultUrl = new QLineEdit(gbETC);
    LimitToCodePage(eDefaultUrl, -1);
    cbStayOnTop = new QCheckBox(Designed("Vorkey를 항상 화면 최상단에 표시"), gbETC);
    cbAutoStart = new QCheckBox(Designed("컴퓨터 시작시 Vorkey 자동 실행"), gbETC);
    lbSaveFolder = new QLabel(Designed("데이터 파일 위치"), gbETC);
    eSaveFolder = new QLineEdit(gbETC);
    eSaveFolder->setReadOnly(true);
    eSaveFolder->setFocusPolicy(Qt::ClickFocus); // no tab stop; a click selects the path to copy it
    btnOpenFolder = MakeFormButton(gbETC, "선택", 0, 0, 51, 23);
    btnOpenFolder->setFixedHeight(23);
    cbCreateBackup = new QCheckBox(Designed("데이터 파일 백업"), gbETC);

    btnOkay = MakeFormButton(this, "확인", 0, 0, 75, 25);
    btnCancel = MakeFormButton(this, "취소", 0, 0, 75, 25);
    // Fixed at the designed size for now; FitTexts widens them when a translated caption needs
    // more room.
    for (QPushButton* button : {btnOkay, btnCancel})
        button->setFixedSize(75, 25);

    // ---- Layout ----
    auto* user = new QHBoxLayout;
    user->setSpacing(2);
    user->addWidget(eID);
    user->addWidget(eName);
    user->addSpacing(2);
    user->addWidget(lbTitle);
    user->addStretch(1);

    auto* count = new QHBoxLayout(GroupBox);
    count->setContentsMargins(6, 2, 6, 2);
    count->setSpacing(4);
    count->addWidget(lbAutoExit1);
    count->addWidget(seAutoExitTime);
    count->addWidget(lbAutoExit2);
    count->addStretch(1);
    auto* security = new QVBoxLayout(gbSecurity);
    security->setContentsMargins(GroupMargins);
    security->setSpacing(0);
    security->addWidget(cbAutoLogin);
    security->addWidget(rbAutoExitNot);
    security->addWidget(rbAutoExit);
    security->addSpacing(2);
    security->addWidget(GroupBox);

    auto* browser = new QGridLayout(gbBrowser);
    browser->setContentsMargins(GroupMargins);
    browser->setSpacing(0);
    // Column 0 is only an indent, so the two check boxes sit under the radio buttons they depend
    // on.
    browser->setColumnMinimumWidth(0, Indent);
    browser->addWidget(rbManual, 0, 0, 1, 2);
    browser->addWidget(rbAutomatic, 1, 0, 1, 2);
    browser->addWidget(cbLogin, 2, 1);
    browser->addWidget(cbAutoFill, 3, 1);
    browser->setColumnStretch(1, 1);

    auto* etc = new QGridLayout(gbETC);
    etc->setContentsMargins(GroupMargins);
    etc->setHorizontalSpacing(4);
    etc->setVerticalSpacing(2);
    etc->addWidget(lbDefaultUrl, 0, 0);
    etc->addWidget(eDefaultUrl, 0, 1, 1, 2);
    etc->addWidget(cbStayOnTop, 1, 0, 1, 3);
    etc->addWidget(cbAutoStart, 2, 0, 1, 3);
    etc->addWidget(lbSaveFolder, 3, 0);
    etc->addWidget(eSaveFolder, 3, 1);
    etc->addWidget(btnOpenFolder, 3, 2);
    etc->addWidget(cbCreateBackup, 4, 0, 1, 3);
    etc->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnCancel);

    auto* form = new QVBoxLayout(this);
    form->setSizeConstraint(QLayout::SetNoConstraint); // the form's fixed size is FitTexts' to set
    form->setContentsMargins(8, 8, 8, 8);
    form->setSpacing(4);
    form->addLayout(user);
    form->addWidget(gbSecurity);
    form->addWidget(gbBrowser);
    form->addWidget(gbETC);
    form->addStretch(1);
    form->addLayout(buttons);

    // An explicit tab chain in visual order. eID takes no focus and eSaveFolder only click focus,
    // so both are left out of it.
    setTabOrder(eName, cbAutoLogin);
    setTabOrder(cbAutoLogin, rbAutoExitNot);
    setTabOrder(rbAutoExitNot, rbAutoExit);
    setTabOrder(rbAutoExit, seAutoExitTime);
    setTabOrder(seAutoExitTime, rbManual);
    setTabOrder(rbManual, rbAutomatic);
    setTabOrder(rbAutomatic, cbLogin);
    setTabOrder(cbLogin, cbAutoFill);
    setTabOrder(cbAutoFill, eDefaultUrl);
    setTabOrder(eDefaultUrl, cbStayOnTop);
    setTabOrder(cbStayOnTop, cbAutoStart);
    setTabOrder(cbAutoStart, btnOpenFolder);
    setTabOrder(btnOpenFolder, cbCreateBackup);
    setTabOrder(cbCreateBackup, btnOkay);
    setTabOrder(btnOkay, btnCancel);

    // Checked by a click, the keyboard or the program alike.
    connect(rbAutoExit, &QRadioButton::toggled, this, [this](bool on) {
        // Only the newly checked button acts; the unchecked button's toggled(false) is ignored.
        if (on)
            rbAutoExitClick();
    });
    connect(rbAutoExitNot, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbAutoExitNotClick();
    });
    connect(rbAutomatic, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbAutomaticClick();
    });
    connect(rbManual, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbManualClick();
    });
    connect(btnOpenFolder, &QPushButton::clicked, this, [this] { btnOpenFolderClick(); });
    connect(btnOkay, &QPushButton::clicked, this, [this] { btnOkayClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // The controls whose keys the dialog previews; FormKeyDown decides what Enter and Escape do in
    // them.
    PreviewKeysOf({eName, cbAutoLogin, rbAutoExitNot, rbAutoExit, seAutoExitTime, rbManual, rbAutomatic, cbLogin,
                   cbAutoFill, eDefaultUrl, cbStayOnTop, cbAutoStart, eSaveFolder, btnOpenFolder, cbCreateBackup,
                   btnOkay, btnCancel});

    // Each control is registered under its name and type, the keys under which ApplyLanguage finds
    // its text in the section.
    texts_.Add("eID", "TEdit", eID);
    texts_.Add("eName", "TEdit", eName);
    texts_.Add("lbTitle", "TLabel", lbTitle);
    texts_.Add("gbSecurity", "TGroupBox", gbSecurity);
    texts_.Add("cbAutoLogin", "TCheckBox", cbAutoLogin);
    texts_.Add("rbAutoExitNot", "TRadioButton", rbAutoExitNot);
    texts_.Add("rbAutoExit", "TRadioButton", rbAutoExit);
    texts_.Add("GroupBox", "TGroupBox", GroupBox);
    texts_.Add("lbAutoExit1", "TLabel", lbAutoExit1);
    texts_.Add("seAutoExitTime", "TSpinEdit", seAutoExitTime);
    texts_.Add("lbAutoExit2", "TLabel", lbAutoExit2);
    texts_.Add("gbBrowser", "TGroupBox", gbBrowser);
    texts_.Add("rbManual", "TRadioButton", rbManual);
    texts_.Add("rbAutomatic", "TRadioButton", rbAutomatic);
    texts_.Add("cbLogin", "TCheckBox", cbLogin);
    texts_.Add("cbAutoFill", "TCheckBox", cbAutoFill);
    texts_.Add("gbETC", "TGroupBox", gbETC);
    texts_.Add("lbDefaultUrl", "TLabel", lbDefaultUrl);
    texts_.Add("eDefaultUrl", "TEdit", eDefaultUrl);
    texts_.Add("cbStayOnTop", "TCheckBox", cbStayOnTop);
    texts_.Add("cbAutoStart", "TCheckBox", cbAutoStart);
    texts_.Add("lbSaveFolder", "TLabel", lbSaveFolder);
    texts_.Add("eSaveFolder", "TEdit", eSaveFolder);
    texts_.Add("btnOpenFolder", "TButton", btnOpenFolder);
    texts_.Add("cbCreateBackup", "TCheckBox", cbCreateBackup);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("btnCancel", "TButton", btnCancel);
}

// True only when an automatic login is stored and the last-used ID is the logged-in user's.
bool TFConfig::OwnAutoLogin() const {
    const TConfig config(state_);
    // The stored password is read only to test that it exists, and is then wiped from memory at
    // once.
    std::string stored = config.ReadAutoPassword();
    const bool exists = !stored.empty();
    WipeString(stored);
    return exists && SameLoginId(config.ReadLastUsedId(), state_.UserInfo.Id);
}

void TFConfig::FillControls() {
    const RecConfig& c = state_.Config;
    const QString id = ToQString(state_.UserInfo.Id);
    SetEditText(*eID, id);
    // Sized to the ID's width plus a small margin, so the title follows the ID without a gap.
    eID->setFixedWidth(eID->fontMetrics().horizontalAdvance(id) + 6);
    SetEditText(*eName, ToQString(c.Name));
    // Another user's automatic login is not this user's to show, nor to replace.
    cbAutoLogin->setChecked(OwnAutoLogin());
    cbAutoStart->setChecked(TConfig(state_).IsAutoStart());
    // A stored count outside MinAutoExitTime..MaxAutoExitTime is shown clamped to the nearest
    // bound.
    seAutoExitTime->setValue(std::clamp<int>(c.AutoExitTime, MinAutoExitTime, MaxAutoExitTime));
    (c.AutoExit ? rbAutoExit : rbAutoExitNot)->setChecked(true);
    (c.Automatic ? rbAutomatic : rbManual)->setChecked(true);
    // The handlers run for the button that was checked already, too.
    c.AutoExit ? rbAutoExitClick() : rbAutoExitNotClick();
    // setChecked on a button that is already checked emits no toggled signal. Without these calls
    // the dependent controls would keep their initial enabled state.
    c.Automatic ? rbAutomaticClick() : rbManualClick();
    SetEditText(*eDefaultUrl, ToQString(c.DefaultUrl));
    cbLogin->setChecked(c.Login);
    cbAutoFill->setChecked(c.AutoFill);
    cbCreateBackup->setChecked(c.CreateBackup);
    cbStayOnTop->setChecked(c.StayOnTop);
    // This also records the folder in saveFolder_, which OK compares with the stored folder.
    ShowSaveFolder(c.SaveFolder);
}

void TFConfig::SetHints() {
    struct Hint {
        QWidget* control;
        const char* key;
        const char* designed;
    };
    // Each hint is looked up by key in the section, with the designed text as the fallback.
    const Hint hints[] = {
        {eName, "eName~Hint", "Vorkey에 표시될 사용자 이름입니다"},
        {cbAutoLogin, "cbAutoLogin~Hint", "Vorkey를 시작할 때 비밀번호를 묻지 않고 자동으로 로그인합니다"},
        {rbAutoExitNot, "rbAutoExitNot~Hint", "사용하지 않는 동안에도 로그인 상태를 유지합니다"},
        {rbAutoExit, "rbAutoExit~Hint", "일정 시간 동안 사용하지 않으면 자동으로 로그아웃합니다"},
        {seAutoExitTime, "seAutoExitTime~Hint", "자동으로 로그아웃하기까지 기다리는 시간입니다 (6초 단위, 1-999)"},
        {eDefaultUrl, "eDefaultUrl~Hint", "열려 있는 브라우저 창이 없을 때 주소창에 표시할 주소입니다"},
        {cbLogin, "cbLogin~Hint", "저장되지 않은 사이트에 로그인하면 아이디와 비밀번호를 저장할지 묻습니다"},
        {cbAutoFill, "cbAutoFill~Hint", "저장된 사이트의 로그인 폼에 아이디와 비밀번호를 바로 채워 넣습니다"},
        {cbStayOnTop, "cbStayOnTop~Hint", "Vorkey 창을 다른 창보다 항상 위에 표시합니다"},
        {cbAutoStart, "cbAutoStart~Hint", "컴퓨터에 로그인하면 Vorkey를 자동으로 실행합니다"},
        {cbCreateBackup, "cbCreateBackUp~Hint", "저장할 때마다 데이터 파일의 백업 파일(.pwd.bak)을 새로 만듭니다"},
        {btnOpenFolder, "btnOpenFolder~Hint", "데이터 파일을 둘 폴더를 선택합니다"},
    };
    for (const Hint& hint : hints)
        hint.control->setToolTip(HintText(GetMessageTextOr(Section, hint.key, DesignBytes(hint.designed))));
}

void TFConfig::FitTexts() {
    // Every text in full: the buttons and the form grow where the language's texts need more than the
    // designed size.
    for (QPushButton* button : {btnOkay, btnCancel})
        button->setFixedWidth(std::max(75, button->sizeHint().width()));
    // Activating the layout first makes its size hint reflect the button widths just set.
    layout()->activate();
    const QSize needed = layout()->sizeHint();
    // Never smaller than designed: a needed 360×440 gives 360×454.
    setFixedSize(std::max(DesignedWidth, needed.width()), std::max(DesignedHeight, needed.height()));
}

void TFConfig::ShowSaveFolder(const std::string& folder) {
    saveFolder_ = folder;
    SetEditText(*eSaveFolder, FolderText(folder));
    // The whole path, also when the box is too narrow for it.
    eSaveFolder->setToolTip(eSaveFolder->text());
}

// ---- Handlers ----------------------------------------------------------------------------------------

void TFConfig::rbAutoExitClick() {
    for (QWidget* control : std::initializer_list<QWidget*>{GroupBox, lbAutoExit1, seAutoExitTime, lbAutoExit2})
        control->setEnabled(true);
    ColourCountBox(seAutoExitTime, true);
}

void TFConfig::rbAutoExitNotClick() {
    for (QWidget* control : std::initializer_list<QWidget*>{GroupBox, lbAutoExit1, seAutoExitTime, lbAutoExit2})
        control->setEnabled(false);
    ColourCountBox(seAutoExitTime, false);
}

void TFConfig::rbAutomaticClick() {
    // Fetching site details and automatic filling apply only in automatic mode, so they are
    // enabled only with it.
    cbLogin->setEnabled(true);
    cbAutoFill->setEnabled(true);
}

void TFConfig::rbManualClick() {
    cbLogin->setEnabled(false);
    cbAutoFill->setEnabled(false);
}

void TFConfig::btnOpenFolderClick() {
    if (!StillOwner())
        return;
    // The chooser starts at the folder shown now, which may be an earlier choice that is not yet
    // saved.
    const std::optional<std::string> chosen = host_.ChooseFolder(
        this, GetMessageTextOr(Section, "SelectFolder", DesignBytes("데이터 파일을 둘 폴더를 선택해 주십시오.")),
        saveFolder_);
    // The chooser runs events: the user may be gone now.
    if (!StillOwner())
        return;
    // A cancelled or empty choice keeps the folder. A chosen folder gets a trailing "/", so
    // "/data" becomes "/data/".
    if (chosen && !chosen->empty())
        ShowSaveFolder(chosen->back() == '/' ? *chosen : *chosen + "/");
    eSaveFolder->setToolTip(eSaveFolder->text());
}

bool TFConfig::OwnerLoggedIn() const {
    // The owner is still logged in only when the dialog was not closed for a log-out, someone is
    // logged in, and the ID and data file match those at creation.
    return !closedForLogOut_ && state_.LoggedIn() && state_.UserInfo.Id == ownerId_ &&
           state_.DataFilePath == ownerFile_;
}

bool TFConfig::StillOwner() {
    if (OwnerLoggedIn())
        return true;
    // Any mismatch closes the dialog as Cancel, so a caller must stop at once when this returns
    // false.
    CloseForLogOut();
    return false;
}

void TFConfig::CloseForLogOut() {
    closedForLogOut_ = true;
    // The flag keeps OwnerLoggedIn false from now on, even if the same user logs in again, and the
    // chosen folder is forgotten.
    saveFolder_.clear();
    reject();
}

void TFConfig::btnOkayClick() {
    if (!StillOwner())
        return;
    // Everything the user set is read first: the steps below may show messages, which run events.
    seAutoExitTime->interpretText();
    const std::string name = FromQString(eName->text());
    const bool autoLogin = cbAutoLogin->isChecked();
    const bool autoStart = cbAutoStart->isChecked();
    const bool autoExit = rbAutoExit->isChecked();
    const int autoExitTime = std::clamp(seAutoExitTime->value(), MinAutoExitTime, MaxAutoExitTime);
    const bool automatic = rbAutomatic->isChecked();
    const bool createBackup = cbCreateBackup->isChecked();
    const bool stayOnTop = cbStayOnTop->isChecked();
    // The folder chosen in this dialog, not yet applied; it is compared with the stored folder
    // below.
    const std::string folder = saveFolder_;
    const std::string defaultUrl = CompleteDefaultUrl(FromQString(eDefaultUrl->text()));
    const bool login = cbLogin->isChecked();
    const bool autoFill = cbAutoFill->isChecked();

    TConfig config(state_, &host_);
    RecConfig& c = state_.Config;
    bool allDone = true;
    // 1. The display name.
    c.Name = name;
    // 2. The automatic login: stored for this user, or cleared when it is this user's (another user's
    // stays theirs).
    if (autoLogin)
        allDone = config.WriteLastUsedId() && config.WriteAutoPassword(state_.UserInfo.Pwd) && allDone;
    else if (const std::string last = config.ReadLastUsedId(); last.empty() || SameLoginId(last, state_.UserInfo.Id))
        allDone = config.ClearAutoPassword() && allDone;
    // Storing the login may show a message, which runs events. Each check like this returns before
    // touching state that may now belong to another user.
    if (!StillOwner())
        return;
    // 3. Starting with the desktop.
    allDone = (autoStart ? config.SetAutoStart() : config.RemoveAutoStart()) && allDone;
    if (!StillOwner())
        return;
    // 4. The idle auto-exit.
    c.AutoExit = autoExit;
    c.AutoExitTime = autoExitTime;
    // 5. The browser mode, through the main window's switch.
    if (automatic != c.Automatic) {
        // Called only on a change: the switch inverts Automatic and saves, so calling it when the
        // values are equal would flip the mode.
        host_.ToggleBrowserMode();
        if (!StillOwner())
            return;
    }
    // 6.
    c.CreateBackup = createBackup;
    c.StayOnTop = stayOnTop;
    // 7. The data file's folder: the file moves there, never over a file that is there already.
    std::string oldFolder;
    std::string oldFile;
    if (folder != c.SaveFolder) {
        const std::string from = c.SaveFolder;
        const std::string fromFile = state_.DataFilePath;
        // On success the dialog takes the new data file path as its owner file, so later
        // StillOwner checks still match.
        if (MoveDataFile(state_, folder).result == MoveOk) {
            ownerFile_ = state_.DataFilePath;
            // The old folder and file are kept so the move can be undone if saving the settings
            // fails.
            oldFolder = from;
            oldFile = fromFile;
        } else {
            allDone = false;
            MsgBox(Section, "msgErrorFailToCngFolder", MbIconError);
            if (!StillOwner())
                return;
        }
    }
    // 8. The default address; the address box shows the current browser's page.
    c.DefaultUrl = defaultUrl;
    host_.ShowBrowserPage();
    // 9.
    c.Login = login;
    c.AutoFill = autoFill;
    // 10.
    const std::string movedFile = state_.DataFilePath;
    // The in-memory settings keep the new values even when writing them fails.
    if (!config.SaveConfig(c)) {
        allDone = false;
        // The settings file still names the old folder, where the next start looks for the data file: the
        // file goes back there. The user may be gone after the failure's message: then only the file
        // moves, and the login state (someone else's now) stays as it is.
        if (!oldFolder.empty()) {
            if (OwnerLoggedIn()) {
                if (MoveDataFile(state_, oldFolder).result == MoveOk)
                    ownerFile_ = state_.DataFilePath;
            } else {
                // Moves the file back directly, never over an existing file, and leaves the other
                // user's login state alone.
                MoveFileNoReplace(movedFile, oldFile);
            }
        }
    }
    if (!StillOwner())
        return;
    // 11. Success is said only when everything was stored; each failure has said so already.
    if (allDone) {
        MsgBox(Section, "msgInfoSuccess", MbIconInformation);
        if (!StillOwner())
            return;
    }
    // 12.
    accept();
    // Refreshed after accepting, from the state the steps above have changed.
    host_.SetLoginStatus(LoginStatusText(state_, Section, "StatusInfo"));
}

void TFConfig::btnCancelClick() {
    // Cancel only rejects; nothing is stored, because the settings are written only by OK.
    reject();
}

bool TFConfig::FormKeyDown(QWidget* control, int key) {
    // Escape goes through the Cancel button's click, the same path as a mouse click.
    if (key == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    if (!IsEnterKey(key))
        return false;
    // Enter on any push button clicks it, not only on the default button.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->click();
        return true;
    }
    // Enter moves from the name to the count when auto-exit is on, and otherwise straight to the
    // address.
    if (control == eName) {
        (seAutoExitTime->isEnabled() ? static_cast<QWidget*>(seAutoExitTime) : eDefaultUrl)->setFocus();
        return true;
    }
    if (control == seAutoExitTime) {
        eDefaultUrl->setFocus();
        return true;
    }
    // Enter in the address box confirms the whole dialog.
    if (control == eDefaultUrl) {
        btnOkay->click();
        return true;
    }
    // Any other Enter is left for the control itself to handle.
    return false;
}
