/*
 * A modal dialog that asks for a replacement address when an incoming site duplicates a stored
 * one. The constructor builds the controls, applies the language texts and pre-fills the edit with
 * the duplicate's address, all selected. OK accepts only a non-empty address that FindSiteIn
 * cannot find in the merge's table, and fills NewUrl just before closing. Cancel, Escape and a
 * log-out all reject, so NewUrl stays empty in those cases.
 */
#include "uFileWizCngName.h"

#include "uCaption.h"
#include "uMessageService.h"
#include "uSiteMerge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr std::string_view Section = "FFileWizCngName";
constexpr int ClientWidth = 209;
constexpr int ClientHeight = 82;
// Limits the edit to 256 characters through setMaxLength.
constexpr int UrlChars = 256;

} // namespace

TFFileWizCngName::TFFileWizCngName(const SiteTableList& table, std::string_view url, QWidget* parent)
    : TKeyPreviewDialog(parent), table_(table), texts_(this, std::string(Section)) {
    BuildControls();
    // Runs only after BuildControls has registered every control, so translated texts replace the
    // designed ones before the size hint is read.
    ApplyLanguage(texts_);
    SetEditText(*eUrl, ToQString(url));
    // Sized from its texts, never smaller than designed.
    const QSize needed = layout()->sizeHint();
    setFixedSize(std::max(ClientWidth, needed.width()), std::max(ClientHeight, needed.height()));
    eUrl->setFocus();
    // Selecting the whole address lets the first keystroke replace it outright.
    eUrl->selectAll();
}

void TFFileWizCngName::BuildControls() {
    setWindowTitle(Designed("URL변경"));
    SetUpFixedDialog(this, ClientWidth, ClientHeight);
    lbTitle = new QLabel(Designed("변경할 URL을 입력하여 주세요"), this);
    eUrl = new QLineEdit(this);
    eUrl->setMaxLength(UrlChars);
    btnOkay = MakeFormButton(this, "확인", 0, 0, 75, 24);
    btnCancel = MakeFormButton(this, "취소", 0, 0, 75, 24);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnCancel);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    form->setSpacing(6);
    form->addWidget(lbTitle);
    form->addWidget(eUrl);
    form->addLayout(buttons);

    connect(btnOkay, &QPushButton::clicked, this, [this] { btnOkayClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    PreviewKeysOf({eUrl, btnOkay, btnCancel});

    texts_.Add("lbTitle", "TLabel", lbTitle);
    texts_.Add("eUrl", "TEdit", eUrl);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("btnCancel", "TButton", btnCancel);
}

void TFFileWizCngName::btnOkayClick() {
    const std::string url = FromQString(eUrl->text());
    // An address that is empty (or not one the code page can hold) stores no site.
    if (url.empty()) {
        MsgBox(Section, "msgErrorEmptyUrl", MbIconError);
        eUrl->setFocus();
        return;
    }
    // A non-negative index means the address is already taken; focus goes back to the edit so the
    // user can correct it without retyping.
    if (FindSiteIn(table_, url) >= 0) {
        MsgBox(Section, "msgErrorExistSite", MbIconError);
        eUrl->setFocus();
        return;
    }
    // This is the only place NewUrl is set, so an accepted dialog always carries a non-empty
    // address.
    NewUrl = url;
    accept();
}

void TFFileWizCngName::btnCancelClick() {
    reject();
}

void TFFileWizCngName::CloseForLogOut() {
    reject();
}

bool TFFileWizCngName::FormKeyDown(QWidget* control, int key) {
    // Escape is handled before MoveOnEnter and never reaches it.
    if (key == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    return MoveOnEnter(control, key, {eUrl}, btnOkay);
}
