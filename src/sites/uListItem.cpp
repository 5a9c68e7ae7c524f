/*
 * Edits one site record in a fixed-size dialog that is registered as host_.editor_ while it lives.
 * Each edit has a GivenText entry with the code-page bytes last put into it and the QString shown
 * for them, so EditBytes returns those exact bytes while the text is unchanged and converts the
 * typed text otherwise. FormShow, once per dialog, sets the title by Mode, fills the edits and
 * sets up the domain-extraction box. OK builds a record from the edits, decides between appending
 * and replacing, applies it to state_.SiteTable and saves, undoing the change when the save is
 * refused.
 */
#include "uListItem.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uDataOperation.h"
#include "uDomain.h"
#include "uForeground.h"
#include "uMessageService.h"
#include "uSaveRefusal.h"
#include "uSecretMemory.h"
#include "uSiteDialogHost.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Key of this dialog's texts and messages, given to FormTexts and to every message box here.
constexpr std::string_view Section = "FListItem";
constexpr int ClientWidth = 241;
constexpr int ClientHeight = 173;
constexpr int MaskingGap = 5; // between the password edit and its check box
constexpr int LabelGap = 4;   // between a label's text and its field, as FitLabelColumn leaves it

// A design-time text as code-page bytes.
std::string DesignedBytes(const char* utf8) {
    return FromQString(Designed(utf8));
}

// The longest start of `bytes` that fits `width` bytes without splitting a double-byte character.
std::string_view CutToWidth(std::string_view bytes, std::size_t width) {
    if (bytes.size() <= width)
        return bytes;
    std::string_view cut = bytes.substr(0, width);
    if (CodePage::Current().EndsWithLeadByte(cut))
        cut.remove_suffix(1);
    return cut;
}

// A record of its own with the same contents, so the table gets a copy and change.site stays whole
// for a second Apply.
std::unique_ptr<RecSite> CopyOf(const RecSite& site) {
    std::unique_ptr<RecSite> copy = NewSite();
    *copy = site;
    return copy;
}

} // namespace

TFListItem::TFListItem(LoginState& state, SiteDialogHost& host, QWidget* parent)
    : TKeyPreviewDialog(parent), state_(state), host_(host), texts_(this, std::string(Section)),
      ownerId_(state.UserInfo.Id), ownerFile_(state.DataFilePath) {
    previousEditor_ = host_.editor_;
    host_.editor_ = this;
    BuildControls();
    ApplyLanguage(texts_);
    // FitTexts runs after ApplyLanguage because it measures the size hints of the translated
    // texts.
    FitTexts();
    // The password is masked as the main window masks it.
    const bool hidden = host_.PasswordsHidden();
    cbMasking->setChecked(hidden);
    ePwd->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

TFListItem::~TFListItem() {
    if (host_.editor_ == this)
        host_.editor_ = previousEditor_;
    // The password bytes kept for EditBytes are wiped as the dialog goes.
    for (GivenText& given : given_)
        if (given.edit == ePwd)
            WipeString(given.bytes);
}

void TFListItem::BuildControls() {
    setWindowTitle(Designed("사이트 정보"));
    SetUpFixedDialog(this, ClientWidth, ClientHeight);

    struct Row {
        QLabel*& label;
        QLineEdit*& edit;
        const char* caption;
        int top;
        int width;
        std::size_t bytes;
    };
    // Each row's byte count is the record's field size: LimitToCodePage limits typing with it, and
    // it becomes the GivenText width that CutToWidth cuts to.
    const Row rows[] = {{lbSite, eUrl, "사이트", 8, 171, RecSite::UrlSize},
                        {lbId, eId, "아이디", 52, 171, RecSite::IdSize},
                        {lbPwd, ePwd, "비밀번호", 76, 121, RecSite::PwdSize},
                        {lbDescription, eDescription, "설명", 100, 171, RecSite::DescriptionSize}};
    for (const Row& row : rows) {
        row.label = new QLabel(Designed(row.caption), this);
        row.label->setGeometry(8, row.top + 3, 52, 16);
        row.edit = new QLineEdit(this);
        row.edit->setGeometry(62, row.top, row.width, 21);
        if (row.edit == ePwd)
            MakePasswordEdit(ePwd);
        LimitToCodePage(row.edit, static_cast<int>(row.bytes));
        // given_ gets one entry per edit; Given finds an entry by the edit's address.
        given_.push_back({row.edit, row.bytes, QString(), std::string()});
    }
    cbExtractUrl = new QCheckBox(Designed("도메인 추출하기"), this);
    cbExtractUrl->setGeometry(62, 31, 171, 18);
    cbExtractUrl->setChecked(true);
    cbMasking = new QCheckBox(Designed("숨김"), this);
    // The masking box starts MaskingGap to the right of the 121-wide password edit: 62 + 121 + 5 =
    // 188.
    cbMasking->setGeometry(62 + 121 + MaskingGap, 78, 45, 18);
    cbNoPopup = new QCheckBox(Designed("이 사이트는 자동 팝업 사용 안함"), this);
    cbNoPopup->setGeometry(8, 124, 225, 18);
    btnOkay = MakeFormButton(this, "확인", 80, 145, 75, 24);
    BtnCancel = MakeFormButton(this, "취소", 158, 145, 75, 24);

    setTabOrder(eUrl, cbExtractUrl);
    setTabOrder(cbExtractUrl, eId);
    setTabOrder(eId, ePwd);
    setTabOrder(ePwd, cbMasking);
    setTabOrder(cbMasking, eDescription);
    setTabOrder(eDescription, cbNoPopup);
    setTabOrder(cbNoPopup, btnOkay);
    setTabOrder(btnOkay, BtnCancel);

    // Clicks, by the user or by click(); the program's own setChecked is no click.
    connect(cbExtractUrl, &QCheckBox::clicked, this, [this] { cbExtractUrlClick(); });
    connect(cbMasking, &QCheckBox::clicked, this, [this] { cbMaskingClick(); });
    connect(btnOkay, &QPushButton::clicked, this, [this] { btnOkayClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    PreviewKeysOf({eUrl, cbExtractUrl, eId, ePwd, cbMasking, eDescription, cbNoPopup, btnOkay, BtnCancel});

    texts_.Add("lbSite", "TLabel", lbSite);
    texts_.Add("eUrl", "TEdit", eUrl);
    texts_.Add("cbExtractUrl", "TCheckBox", cbExtractUrl);
    texts_.Add("lbId", "TLabel", lbId);
    texts_.Add("eId", "TEdit", eId);
    texts_.Add("lbPwd", "TLabel", lbPwd);
    texts_.Add("ePwd", "TEdit", ePwd);
    texts_.Add("cbMasking", "TCheckBox", cbMasking);
    texts_.Add("lbDescription", "TLabel", lbDescription);
    texts_.Add("eDescription", "TEdit", eDescription);
    texts_.Add("cbNoPopup", "TCheckBox", cbNoPopup);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("BtnCancel", "TButton", BtnCancel);
}

void TFListItem::FitTexts() {
    // The masking box keeps its right edge and takes the room its text needs from the password edit.
    const int maskingRight = cbMasking->geometry().right();
    const int maskingWidth = std::max(cbMasking->width(), cbMasking->sizeHint().width());
    // Example: right edge 232 and a hint of 50 put the box at x 183, width 50; the password edit
    // then ends MaskingGap before it, with width 183 - 5 - 62 = 116.
    cbMasking->setGeometry(maskingRight + 1 - maskingWidth, cbMasking->y(), maskingWidth, cbMasking->height());
    ePwd->resize(cbMasking->x() - MaskingGap - ePwd->x(), ePwd->height());

    const std::initializer_list<LabelRow> rows = {
        {lbSite, eUrl}, {lbId, eId}, {lbPwd, ePwd}, {lbDescription, eDescription}};
    // The extraction box under the URL edit starts where the edit will start once the labels fit.
    int widestLabel = 0;
    for (const LabelRow& row : rows)
        widestLabel = std::max(widestLabel, row.label->sizeHint().width());
    const int urlLeft = std::max(eUrl->x(), lbSite->x() + widestLabel + LabelGap);
    // How much wider the box's text is than the room from urlLeft to the box's right edge; a
    // negative value asks for nothing.
    const int extractShortfall = cbExtractUrl->sizeHint().width() - (cbExtractUrl->geometry().right() + 1 - urlLeft);
    // The dialog grows by the largest of the label column's, the popup box's and the extraction
    // box's shortfalls.
    const int extra = std::max({LabelColumnShortfall(rows, MinFieldWidth), TextOverflow(cbNoPopup), extractShortfall});
    WidenDialog(this, extra, {eUrl, cbExtractUrl, eId, ePwd, eDescription, cbNoPopup}, {btnOkay, BtnCancel});
    // The masking box is in neither list given to WidenDialog, so it is moved by extra here to
    // keep its place after the password edit.
    if (extra > 0)
        cbMasking->move(cbMasking->x() + extra, cbMasking->y());
    FitLabelColumn(rows);
    // The extraction box stays under the URL edit.
    const int boxRight = cbExtractUrl->geometry().right();
    // FitLabelColumn may have moved eUrl right, so the box now starts at eUrl's left and keeps its
    // right edge.
    cbExtractUrl->setGeometry(eUrl->x(), cbExtractUrl->y(), boxRight + 1 - eUrl->x(), cbExtractUrl->height());
}

// ---- Site texts at the edits -------------------------------------------------------------------------

TFListItem::GivenText* TFListItem::Given(const QLineEdit& edit) {
    for (GivenText& given : given_)
        if (given.edit == &edit)
            return &given;
    return nullptr;
}

const TFListItem::GivenText* TFListItem::Given(const QLineEdit& edit) const {
    for (const GivenText& given : given_)
        if (given.edit == &edit)
            return &given;
    return nullptr;
}

void TFListItem::SetEditBytes(QLineEdit& edit, std::string_view bytes) {
    GivenText* given = Given(edit);
    // Edits without an entry are ignored.
    if (given == nullptr)
        return;
    // The previous password bytes are wiped before they are replaced.
    if (given->edit == ePwd)
        WipeString(given->bytes);
    // The bytes are cut to the field width on a character boundary, and the shown text is kept so
    // that EditBytes can tell an unchanged edit.
    given->bytes = std::string(CutToWidth(bytes, given->width));
    given->shown = ToQString(given->bytes);
    SetEditText(edit, given->shown);
}

std::string TFListItem::EditBytes(const QLineEdit& edit) const {
    const GivenText* given = Given(edit);
    // An unchanged text returns the stored bytes as they are, without converting the shown QString
    // back; a changed text is converted with FromQString.
    if (given != nullptr && edit.text() == given->shown)
        return given->bytes;
    return FromQString(edit.text());
}

// ---- Showing -----------------------------------------------------------------------------------------

void TFListItem::FormShow() {
    // Once: a second showing must not undo what the user typed.
    if (shown_)
        return;
    shown_ = true;

    const char* titleKey = "formTitleAdd";
    const char* designedTitle = "사이트 추가";
    // The title follows Mode, and the designed text is used when the language has no message for
    // the key.
    if (Mode == ModeModifyShown || Mode == ModeModifyFromList) {
        titleKey = "formTitleModi";
        designedTitle = "사이트 수정";
    } else if (Mode == ModeCaptured) {
        titleKey = "formTitleBrow";
        designedTitle = "새 로그인 정보 저장";
    }
    setWindowTitle(ToQString(GetMessageTextOr(Section, titleKey, DesignedBytes(designedTitle))));
    // Adding from the list starts blank; the other modes keep what the edits already hold.
    if (Mode == ModeAddFromList) {
        for (QLineEdit* edit : {eUrl, eId, ePwd, eDescription})
            SetEditBytes(*edit, {});
        cbNoPopup->setChecked(false);
    } else if (Mode == ModeModifyFromList) {
        FillFromTable();
    }

    // The address the record had when shown; PositionOfStartUrl looks it up, and the modify modes
    // compare it with the address at OK.
    StartUrl = EditBytes(*eUrl);
    const std::string domain = ExtractDomain(StartUrl);
    if (Mode == ModeAddFromPage || Mode == ModeCaptured)
        cbExtractUrlClick(); // the box's own state: checked, so the domain of the page
    else
        cbExtractUrl->setChecked(StartUrl == domain); // the URL stays as stored
    // When ExtractDomain returns StartUrl unchanged, checking or unchecking would show the same
    // address, so the box is disabled.
    cbExtractUrl->setEnabled(StartUrl != domain);

    if (Mode == ModeAddFromPage) {
        eId->setFocus();
    } else if (Mode == ModeCaptured) {
        btnOkay->setFocus();
        // A login captured while the user works in the browser: the question comes to the front.
        ForceForegroundWindow(this);
    } else {
        eUrl->setFocus();
    }
}

void TFListItem::FillFromTable() {
    const SiteTableList& table = state_.SiteTable;
    int position = EditPosition;
    // The stored position is used while it still holds EditUrl; otherwise the address is looked up
    // with FindSite.
    if (position < 0 || position >= table.Count() || table.At(position).url() != EditUrl)
        position = TDataOperation(state_).FindSite(EditUrl);
    // A record that is gone leaves the editor blank.
    if (position < 0) {
        for (QLineEdit* edit : {eUrl, eId, ePwd, eDescription})
            SetEditBytes(*edit, {});
        cbNoPopup->setChecked(false);
        return;
    }
    const RecSite& site = table.At(position);
    SetEditBytes(*eUrl, site.url());
    SetEditBytes(*eId, site.id());
    std::string pwd = site.pwd();
    SetEditBytes(*ePwd, pwd);
    // The local copy of the password is wiped once it is in the edit.
    WipeString(pwd);
    SetEditBytes(*eDescription, site.description());
    cbNoPopup->setChecked(site.NoPopup != 0);
}

// ---- Handlers ----------------------------------------------------------------------------------------

void TFListItem::cbExtractUrlClick() {
    // Checking keeps the typed address in FullUrl and shows its domain; unchecking shows FullUrl
    // again.
    if (cbExtractUrl->isChecked()) {
        FullUrl = EditBytes(*eUrl);
        SetEditBytes(*eUrl, ExtractDomain(FullUrl));
    } else {
        SetEditBytes(*eUrl, FullUrl);
    }
}

void TFListItem::cbMaskingClick() {
    FollowMaskingBox(host_, this, *cbMasking, *ePwd, [this] { return OwnerLoggedIn(); });
}

void TFListItem::btnCancelClick() {
    reject();
}

void TFListItem::CloseForLogOut() {
    closedForLogOut_ = true;
    // The flag makes OwnerLoggedIn false for good, so a later OK of this dialog stores nothing.
    reject();
}

bool TFListItem::OwnerLoggedIn() const {
    return !closedForLogOut_ && state_.LoggedIn() && state_.UserInfo.Id == ownerId_ &&
           state_.DataFilePath == ownerFile_;
}

int TFListItem::PositionOfStartUrl() const {
    const SiteTableList& table = state_.SiteTable;
    // Example: EditPosition 3 still holding StartUrl gives 3; if a sort moved another site to
    // position 3, StartUrl is looked up with FindSite instead.
    if (EditPosition >= 0 && EditPosition < table.Count() && table.At(EditPosition).url() == StartUrl)
        return EditPosition;
    return TDataOperation(state_).FindSite(StartUrl);
}

std::unique_ptr<RecSite> TFListItem::RecordFromEdits() const {
    std::unique_ptr<RecSite> site = NewSite();
    site->setUrl(EditBytes(*eUrl));
    site->setId(EditBytes(*eId));
    std::string pwd = EditBytes(*ePwd);
    site->setPwd(pwd);
    WipeString(pwd);
    site->setDescription(EditBytes(*eDescription));
    site->NoPopup = cbNoPopup->isChecked() ? 1 : 0;
    return site;
}

void TFListItem::Apply(TableChange& change) {
    SiteTableList& table = state_.SiteTable;
    // Position -1 appends; otherwise the record there is kept in change.previous and replaced by a
    // copy, so change.site stays for a later Apply.
    if (change.position < 0) {
        table.Append(CopyOf(*change.site));
    } else {
        change.previous = CopyOf(table.At(change.position));
        table.Replace(change.position, CopyOf(*change.site));
    }
}

// Reverses Apply while nothing else has changed the table in between: an appended record is the
// last one and is deleted from the end; a replaced one gets change.previous back.
void TFListItem::Undo(TableChange& change) {
    SiteTableList& table = state_.SiteTable;
    if (change.position < 0)
        table.Delete(table.Count() - 1);
    else
        table.Replace(change.position, std::move(change.previous));
}

void TFListItem::btnOkayClick() {
    // Logged out meanwhile, or another user or data file: nothing of this editor is saved for them.
    if (!OwnerLoggedIn()) {
        CloseForLogOut();
        return;
    }
    const std::string url = EditBytes(*eUrl);
    // An empty address is refused before anything changes; the dialog stays open with the focus on
    // the address.
    if (url.empty()) {
        MsgBox(Section, "msgErrorUrl", MbIconError);
        eUrl->setFocus();
        return;
    }
    TableChange change;
    change.site = RecordFromEdits();
    const TDataOperation data(state_);
    if (Mode == ModeAddFromPage || Mode == ModeAddFromList || Mode == ModeCaptured) {
        // The add modes ask before replacing an existing address; without a match, -1 appends.
        change.position = data.FindSite(url);
        if (change.position >= 0) {
            if (MsgBox(Section, "msgQtionSiteExist", MbYesNo | MbIconQuestion) != IdYes)
                return;
            // The question's wait may have seen a log-out, or the table read again.
            if (!OwnerLoggedIn()) {
                CloseForLogOut();
                return;
            }
            // Searched again, since a table read again during the question can have moved or
            // dropped the record; -1 then appends.
            change.position = data.FindSite(url);
        }
    } else {
        // Modify modes replace the edited record. A new address is allowed only when no record
        // holds it: changing "a.com" to "b.com" while "b.com" exists is refused, while keeping
        // "a.com" is allowed.
        change.position = PositionOfStartUrl();
        if (change.position >= 0 && url != StartUrl && data.FindSite(url) >= 0) {
            MsgBox(Section, "msgErrorSiteExist", MbIconError);
            return;
        }
    }

    Apply(change);
    SaveReport report;
    if (!TDataOperation(state_).SaveData(&report)) {
        // A refused save leaves the table as the file is and the editor open to save again; any other
        // failure keeps the change in the table and is only reported.
        Undo(change);
        if (HandleRefusedSave(state_, Section, report))
            return;
        // For any failure other than a refusal the change is applied again, so the table keeps it
        // and the dialog closes.
        Apply(change);
        MsgBox(Section, "msgErrorToSave", MbIconError);
    }
    accept();
    // The host hears of the change after the dialog has closed, also when the save failed.
    host_.SitesSaved();
}

bool TFListItem::FormKeyDown(QWidget* control, int key) {
    if (key == Qt::Key_Escape) {
        BtnCancel->click();
        return true;
    }
    // Escape cancels; other keys go to MoveOnEnter with the four edits in order and OK as the last
    // stop.
    return MoveOnEnter(control, key, {eUrl, eId, ePwd, eDescription}, btnOkay);
}
