/*
 * A modal dialog for one duplicate site during a merge. ShowStored must run before the dialog is
 * shown, because it records the stored site's position and address and fills both read-only
 * groups. Each button acts on the shared table, sets the wizard's standing choice (an int shared
 * by reference) and action_, then accepts. Rename runs the URL-change dialog through the host and
 * tracks it in cngName_, so a log-out can close it first. After CloseForLogOut, closedForLogOut_
 * makes every button do nothing, and the destructor keeps the standing choice only if cbAll is
 * checked.
 */
#include "uFileWizDupli.h"

#include "uCaption.h"
#include "uFileWizCngName.h"
#include "uFileWizHost.h"
#include "uSecretMemory.h"
#include "uSiteMerge.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr std::string_view Section = "FFileWizDupli";
constexpr int ClientWidth = 298;
constexpr int ClientHeight = 233;

// A borderless, read-only value without tab stop.
QLineEdit* MakeValueEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::NoFocus);
    // A value to read, not a field to fill: on the form's own colour.
    QPalette palette = edit->palette();
    // The Base role is set to the Window colour, so the edit's background matches the form around
    // it.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    return edit;
}

// The record fields are code-page bytes; ToQString converts them before SetEditText shows them.
void ShowBytes(QLineEdit& edit, const std::string& bytes) {
    SetEditText(edit, ToQString(bytes));
}

} // namespace

TFFileWizDupli::TFFileWizDupli(SiteTableList& table, const RecSite& incoming, int& standing, FileWizHost& host,
                               QWidget* parent)
    : TKeyPreviewDialog(parent), table_(table), incoming_(incoming), standing_(standing), host_(host),
      texts_(this, std::string(Section)) {
    BuildControls();
    ApplyLanguage(texts_);
    // The check box starts checked only when the wizard already holds a standing choice; for
    // example, a standing value of scSkip (1) checks it.
    cbAll->setChecked(standing_ != scNone);
    // Sized from its texts, never smaller than designed.
    const QSize needed = layout()->sizeHint();
    setFixedSize(std::max(ClientWidth, needed.width()), std::max(ClientHeight, needed.height()));
}

TFFileWizDupli::~TFFileWizDupli() {
    // A choice stands for the rest of the merge only when "apply to all" is checked.
    if (!cbAll->isChecked())
        standing_ = scNone;
    // The two password edits held both sites' passwords as text; they are emptied before the
    // widgets go away.
    eOldPwd->clear();
    eNewPwd->clear();
}

void TFFileWizDupli::BuildControls() {
    setWindowTitle(Designed("중복된 데이터입니다"));
    SetUpFixedDialog(this, ClientWidth, ClientHeight);

    lbTitle1 = new QLabel(Designed("이미"), this);
    eUrl = MakeValueEdit(this);
    lbTitle2 = new QLabel(Designed("가 존재합니다."), this);

    // Holds references to the member pointers, so the one loop below assigns the widgets of both
    // groups.
    struct Group {
        QGroupBox*& box;
        const char* caption;
        QLabel*& lbId;
        QLineEdit*& eId;
        QLabel*& lbPwd;
        QLineEdit*& ePwd;
        QLabel*& lbDescription;
        QLineEdit*& eDescription;
    };
    // The stored site's group comes first, then the incoming site's; the form stacks them in the
    // same order.
    const Group groups[] = {
        {GroupBoxOld, "기존 데이터", lbOldId, eOldId, lbOldPwd, eOldPwd, lbOldDescription, eOldDescription},
        {GroupBoxNew, "추가될 데이터", lbNewId, eNewId, lbNewPwd, eNewPwd, lbNewDescription, eNewDescription},
    };
    for (const Group& g : groups) {
        g.box = new QGroupBox(Designed(g.caption), this);
        auto* grid = new QGridLayout(g.box);
        grid->setContentsMargins(8, 4, 8, 6);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(2);
        g.lbId = new QLabel(Designed("아이디"), g.box);
        g.eId = MakeValueEdit(g.box);
        g.lbPwd = new QLabel(Designed("비밀번호"), g.box);
        g.ePwd = MakeValueEdit(g.box);
        g.lbDescription = new QLabel(Designed("설명"), g.box);
        g.eDescription = MakeValueEdit(g.box);
        grid->addWidget(g.lbId, 0, 0);
        grid->addWidget(g.eId, 0, 1);
        grid->addWidget(g.lbPwd, 1, 0);
        grid->addWidget(g.ePwd, 1, 1);
        grid->addWidget(g.lbDescription, 2, 0);
        grid->addWidget(g.eDescription, 2, 1);
        // Only the value column stretches, so the labels keep their natural width.
        grid->setColumnStretch(1, 1);
    }
    cbAll = new QCheckBox(Designed("모두적용"), this);
    btnPass = MakeFormButton(this, "건너뛰기", 0, 0, 75, 24);
    btnOverwrite = MakeFormButton(this, "덮어쓰기", 0, 0, 75, 24);
    btnRename = MakeFormButton(this, "새이름으로", 0, 0, 75, 24);
    // Translated captions can widen a button, but the minimum keeps each at least 75 pixels wide.
    for (QPushButton* button : {btnPass, btnOverwrite, btnRename})
        button->setMinimumWidth(75);

    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    title->addWidget(lbTitle1);
    // A stretch factor of 1 gives the address all the slack between the two title labels.
    title->addWidget(eUrl, 1);
    title->addWidget(lbTitle2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbAll);
    buttons->addStretch(1);
    buttons->addWidget(btnPass);
    buttons->addWidget(btnOverwrite);
    buttons->addWidget(btnRename);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    form->setSpacing(6);
    form->addLayout(title);
    form->addWidget(GroupBoxOld);
    form->addWidget(GroupBoxNew);
    form->addStretch(1);
    form->addLayout(buttons);

    connect(btnPass, &QPushButton::clicked, this, [this] { btnPassClick(); });
    connect(btnOverwrite, &QPushButton::clicked, this, [this] { btnOverwriteClick(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { btnRenameClick(); });
    PreviewKeysOf({cbAll, btnPass, btnOverwrite, btnRename});

    // Each key is the control's name with a type name; ApplyLanguage in the constructor reads them
    // only after all of them are added.
    texts_.Add("lbTitle1", "TLabel", lbTitle1);
    texts_.Add("eUrl", "TEdit", eUrl);
    texts_.Add("lbTitle2", "TLabel", lbTitle2);
    texts_.Add("GroupBoxOld", "TGroupBox", GroupBoxOld);
    texts_.Add("lbOldId", "TLabel", lbOldId);
    texts_.Add("eOldId", "TEdit", eOldId);
    texts_.Add("lbOldPwd", "TLabel", lbOldPwd);
    texts_.Add("eOldPwd", "TEdit", eOldPwd);
    texts_.Add("lbOldDescription", "TLabel", lbOldDescription);
    texts_.Add("eOldDescription", "TEdit", eOldDescription);
    texts_.Add("GroupBoxNew", "TGroupBox", GroupBoxNew);
    texts_.Add("lbNewId", "TLabel", lbNewId);
    texts_.Add("eNewId", "TEdit", eNewId);
    texts_.Add("lbNewPwd", "TLabel", lbNewPwd);
    texts_.Add("eNewPwd", "TEdit", eNewPwd);
    texts_.Add("lbNewDescription", "TLabel", lbNewDescription);
    texts_.Add("eNewDescription", "TEdit", eNewDescription);
    texts_.Add("cbAll", "TCheckBox", cbAll);
    texts_.Add("btnPass", "TButton", btnPass);
    texts_.Add("btnOverwrite", "TButton", btnOverwrite);
    texts_.Add("btnRename", "TButton", btnRename);
}

void TFFileWizDupli::ShowStored(int position) {
    // Both position_ and storedUrl_ are kept, so OverwriteDuplicate can find the site again if the
    // table has shifted.
    position_ = position;
    const RecSite& stored = table_.At(position);
    storedUrl_ = stored.url();
    ShowBytes(*eUrl, incoming_.url());
    ShowBytes(*eNewId, incoming_.id());
    // The password goes through a local string that is wiped right after display; the same local
    // is then reused for the stored password.
    std::string pwd = incoming_.pwd();
    ShowBytes(*eNewPwd, pwd);
    WipeString(pwd);
    ShowBytes(*eNewDescription, incoming_.description());
    ShowBytes(*eOldId, stored.id());
    pwd = stored.pwd();
    ShowBytes(*eOldPwd, pwd);
    WipeString(pwd);
    ShowBytes(*eOldDescription, stored.description());
}

void OverwriteDuplicate(SiteTableList& table, int& position, const std::string& storedUrl, const RecSite& incoming) {
    // The remembered position is trusted only while it is in range and still holds the same
    // address. For example, position 5 in a table of 3 entries falls back to FindSiteIn with
    // storedUrl.
    if (position < 0 || position >= table.Count() || table.At(position).url() != storedUrl)
        position = FindSiteIn(table, storedUrl);
    if (position >= 0 && OverwriteSite(table, position, storedUrl, incoming))
        return;
    // The stored site is gone: the incoming one is new after all.
    AddIfNew(table, incoming);
    // After the add, the position is looked up by the incoming address, so the caller learns where
    // the site now sits.
    position = FindSiteIn(table, incoming.url());
}

void TFFileWizDupli::btnPassClick() {
    // After a log-out, a late click changes neither the table nor the standing choice.
    if (closedForLogOut_)
        return;
    // Skip is set as the standing choice even when cbAll is unchecked; the destructor then resets
    // it to scNone.
    standing_ = scSkip;
    action_ = daSkipped;
    accept();
}

void TFFileWizDupli::btnOverwriteClick() {
    if (closedForLogOut_)
        return;
    // position_ is passed by reference, so Position() reports where the overwritten (or added)
    // site ended up.
    OverwriteDuplicate(table_, position_, storedUrl_, incoming_);
    standing_ = scOverwrite;
    action_ = daOverwritten;
    accept();
}

void TFFileWizDupli::btnRenameClick() {
    if (closedForLogOut_)
        return;
    int result;
    std::string newUrl;
    {
        // The block limits the inner dialog's lifetime. cngName_ points to it only while RunModal
        // runs and is reset before destruction, and NewUrl is copied out first.
        TFFileWizCngName dialog(table_, incoming_.url(), this);
        cngName_ = &dialog;
        result = host_.RunModal(dialog);
        cngName_ = nullptr;
        newUrl = dialog.NewUrl;
    }
    // Cancelled, or the user was logged out meanwhile: the dialog stays to choose again (or is closed).
    if (closedForLogOut_ || result != QDialog::Accepted || newUrl.empty())
        return;
    // If the renamed add fails, the method returns without a message; the dialog stays open and
    // the standing choice is untouched.
    if (AddRenamed(table_, incoming_, newUrl) != RenameOk)
        return;
    // On success, the title line shows the address the site was actually added under.
    SetEditText(*eUrl, ToQString(newUrl));
    action_ = daRenamed;
    accept();
}

void TFFileWizDupli::CloseForLogOut() {
    // The flag is set before the inner dialog closes, so btnRenameClick, returning from RunModal,
    // stops before AddRenamed.
    closedForLogOut_ = true;
    if (cngName_ != nullptr)
        cngName_->CloseForLogOut();
    // No action is recorded: the wizard's default branch counts the site as kept, so nothing about
    // it is counted as added or replaced.
    action_ = daNone;
    reject();
}

bool TFFileWizDupli::FormKeyDown(QWidget* control, int key) {
    // No edit is listed and there is no default button, since every edit here is read-only.
    return MoveOnEnter(control, key, {}, nullptr);
}
