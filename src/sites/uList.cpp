/*
 * Runs the site list dialog and keeps its rows in step with state_.SiteTable. The constructor
 * registers the dialog as host_.list_, builds the controls, applies the language and fills the
 * rows; the destructor hands host_.list_ back. Each row stores its record's table position and
 * address bytes under two item data roles, and RecordOfRow checks them against the table before a
 * row's ID and password are shown. Handlers check the owner first, then sort, edit through a modal
 * TFListItem, or delete through TDataOperation, and refill the list from the table afterwards. A
 * refused save goes to HandleRefusedSave.
 */
#include "uList.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uDataOperation.h"
#include "uListItem.h"
#include "uMessageService.h"
#include "uSaveRefusal.h"
#include "uSecretMemory.h"
#include "uSiteDialogHost.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Key of this dialog's texts and messages, given to FormTexts and to every message box here.
constexpr std::string_view Section = "FList";
// Data roles on column 0: the record's table position as an int, and its address as raw bytes in a
// QByteArray, so RecordOfRow compares bytes with the table's address without going through
// QString.
constexpr int PositionRole = Qt::UserRole;
constexpr int UrlRole = Qt::UserRole + 1;

} // namespace

TFList::TFList(LoginState& state, SiteDialogHost& host, QWidget* parent)
    : TKeyPreviewDialog(parent), state_(state), host_(host), texts_(this, std::string(Section)),
      ownerId_(state.UserInfo.Id), ownerFile_(state.DataFilePath) {
    // The list open before this one is kept so that the destructor can hand host_.list_ back to
    // it.
    previousList_ = host_.list_;
    host_.list_ = this;
    BuildControls();
    // ApplyLanguage runs after BuildControls, since texts_ only gets its controls from the Add
    // calls made there.
    ApplyLanguage(texts_);
    // The check box and the echo mode follow the host's current masking, so the password shows as
    // the main window shows it.
    const bool hidden = host_.PasswordsHidden();
    cbMasking->setChecked(hidden);
    ePwd->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    FillList();
}

TFList::~TFList() {
    // Only while this dialog is still the host's list; a list registered after it is left in
    // place.
    if (host_.list_ == this)
        host_.list_ = previousList_;
    WipePassword();
}

void TFList::BuildControls() {
    setWindowTitle(Designed("목록관리"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumSize(426, 200);
    resize(426, 300);

    btnAdd = MakeFormButton(this, "추가", 0, 0, 75, 24);
    btnModi = MakeFormButton(this, "수정", 0, 0, 75, 24);
    btnDel = MakeFormButton(this, "삭제", 0, 0, 75, 24);
    btnOkay = MakeFormButton(this, "확인", 0, 0, 75, 24);
    btnModi->setEnabled(false);
    btnDel->setEnabled(false);

    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({Designed("사이트"), Designed("설명")});
    ListView->setColumnWidth(0, 200);
    ListView->setColumnWidth(1, 200);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSortingEnabled(false); // the table is sorted, and the list filled again from it
    ListView->header()->setSectionsClickable(true);
    ListView->header()->setSortIndicatorShown(false);

    lbId = new QLabel(Designed("아이디"), this);
    eId = new QLineEdit(this);
    eId->setReadOnly(true);
    lbPwd = new QLabel(Designed("비밀번호"), this);
    ePwd = new QLineEdit(this);
    ePwd->setReadOnly(true);
    cbMasking = new QCheckBox(Designed("숨김"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnModi);
    buttons->addWidget(btnDel);
    buttons->addStretch(1);
    buttons->addWidget(btnOkay);
    auto* fields = new QHBoxLayout;
    fields->addWidget(lbId);
    fields->addWidget(eId, 1);
    fields->addWidget(lbPwd);
    fields->addWidget(ePwd, 1);
    fields->addWidget(cbMasking);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    form->addLayout(buttons);
    form->addWidget(ListView, 1);
    form->addLayout(fields);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnModi, &QPushButton::clicked, this, [this] { btnModiClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnOkay, &QPushButton::clicked, this, [this] { btnOkayClick(); });
    connect(cbMasking, &QCheckBox::clicked, this, [this] { cbMaskingClick(); });
    connect(ListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListViewColumnClick(column); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateSelection(); });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
    PreviewKeysOf({btnAdd, btnModi, btnDel, btnOkay, ListView, eId, ePwd, cbMasking});

    texts_.Add("btnAdd", "TButton", btnAdd);
    texts_.Add("btnModi", "TButton", btnModi);
    texts_.Add("btnDel", "TButton", btnDel);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("ListView", "TListView", ListView);
    texts_.Add("lbId", "TLabel", lbId);
    texts_.Add("eId", "TEdit", eId);
    texts_.Add("lbPwd", "TLabel", lbPwd);
    texts_.Add("ePwd", "TEdit", ePwd);
    texts_.Add("cbMasking", "TCheckBox", cbMasking);
}

// ---- Rows --------------------------------------------------------------------------------------------

void TFList::FillList() {
    {
        // Signals are blocked while rows are cleared and added, so itemSelectionChanged does not
        // run UpdateSelection for each change; it runs once after the block.
        const QSignalBlocker quiet(ListView);
        ListView->clear();
        const SiteTableList& table = state_.SiteTable;
        for (int i = 0; i < table.Count(); ++i) {
            const RecSite& site = table.At(i);
            auto* item = new QTreeWidgetItem(ListView, {ToQString(site.url()), ToQString(site.description())});
            // Row i stores i, its position at fill time; every sort and change calls FillList
            // again, so the stored positions follow the new order.
            item->setData(0, PositionRole, i);
            const std::string url = site.url();
            item->setData(0, UrlRole, QByteArray(url.data(), static_cast<qsizetype>(url.size())));
        }
    }
    UpdateSelection();
}

int TFList::RowPosition(int row) const {
    const QTreeWidgetItem* item = ListView->topLevelItem(row);
    // -1 for a row past the end, which RecordOfRow then rejects.
    return item == nullptr ? -1 : item->data(0, PositionRole).toInt();
}

std::string TFList::RowUrl(int row) const {
    const QTreeWidgetItem* item = ListView->topLevelItem(row);
    return item == nullptr ? std::string() : item->data(0, UrlRole).toByteArray().toStdString();
}

std::vector<int> TFList::SelectedRows() const {
    std::vector<int> rows;
    for (const QTreeWidgetItem* item : ListView->selectedItems())
        rows.push_back(ListView->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
    // Sorted, so rows.front() is the topmost selected row whatever order selectedItems returns.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TFList::RecordOfRow(int row) const {
    const int position = RowPosition(row);
    const SiteTableList& table = state_.SiteTable;
    // Example: row 2 stored position 5 and address "a.com"; if position 5 now holds "b.com", or
    // the table has only 4 records, the row has no record and -1 comes back.
    if (position < 0 || position >= table.Count() || table.At(position).url() != RowUrl(row))
        return -1;
    return position;
}

void TFList::SelectRow(int row) {
    ListView->clearSelection();
    if (QTreeWidgetItem* item = ListView->topLevelItem(row)) {
        item->setSelected(true);
        ListView->setCurrentItem(item);
    }
    UpdateSelection();
}

void TFList::WipePassword() {
    ePwd->clear();
}

void TFList::UpdateSelection() {
    const std::vector<int> rows = SelectedRows();
    // Modify and Delete are enabled by any selection, but only the first selected row fills the ID
    // and password.
    btnModi->setEnabled(!rows.empty());
    btnDel->setEnabled(!rows.empty());
    if (rows.empty()) {
        eId->clear();
        WipePassword();
        return;
    }
    // A row whose record is gone keeps what the edits showed.
    const int position = RecordOfRow(rows.front());
    if (position < 0)
        return;
    const RecSite& site = state_.SiteTable.At(position);
    SetEditText(*eId, ToQString(site.id()));
    std::string pwd = site.pwd();
    SetEditText(*ePwd, ToQString(pwd));
    // The local copy of the password is wiped with WipeString once it is in the edit.
    WipeString(pwd);
}

// ---- Handlers ----------------------------------------------------------------------------------------

bool TFList::OwnerLoggedIn() const {
    return !closedForLogOut_ && state_.LoggedIn() && state_.UserInfo.Id == ownerId_ &&
           state_.DataFilePath == ownerFile_;
}

void TFList::CloseForLogOut() {
    // The flag makes OwnerLoggedIn false for good, even if the same user logs in again, so no
    // later handler of this dialog saves anything.
    closedForLogOut_ = true;
    ListView->clear();
    eId->clear();
    WipePassword();
    reject();
}

void TFList::ListViewColumnClick(int column) {
    if (!OwnerLoggedIn()) {
        CloseForLogOut();
        return;
    }
    SaveReport report;
    // The second argument is true only for the address column; the list is refilled whether or not
    // the save was refused.
    if (!SortSiteTable(state_, column == 0, &report))
        HandleRefusedSave(state_, Section, report); // a file changed meanwhile is read again
    FillList();
}

void TFList::btnAddClick() {
    if (!OwnerLoggedIn()) {
        CloseForLogOut();
        return;
    }
    {
        // The editor lives in its own block, so it is destroyed and has left host_.editor_ before
        // the list is refilled; after a log-out during the modal run nothing more is done here.
        TFListItem editor(state_, host_, this);
        editor.Mode = TFListItem::ModeAddFromList;
        host_.RunModal(editor);
    }
    if (!OwnerLoggedIn())
        return;
    FillList();
}

void TFList::btnModiClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    if (!OwnerLoggedIn()) {
        CloseForLogOut();
        return;
    }
    const int row = rows.front();
    {
        TFListItem editor(state_, host_, this);
        editor.Mode = TFListItem::ModeModifyFromList;
        // The row's address and position go to the editor, so it changes this row's record even
        // when another site has the same address.
        editor.EditUrl = RowUrl(row);
        editor.EditPosition = RowPosition(row);
        host_.RunModal(editor);
    }
    if (!OwnerLoggedIn())
        return;
    FillList();
    // The same row index is selected again after the refill, which shows whatever record now sits
    // there.
    SelectRow(row);
}

void TFList::btnDelClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    if (!OwnerLoggedIn()) {
        CloseForLogOut();
        return;
    }
    // The rows' records as the question names them: a refill while the question is up changes nothing.
    struct Target {
        int position;
        std::string url;
    };
    std::vector<Target> targets;
    for (const int row : rows)
        targets.push_back({RowPosition(row), RowUrl(row)});
    const int answer =
        rows.size() == 1
            ? MsgBoxFmt(Section, "msgQtionDel", {targets.front().url}, MbYesNo | MbIconQuestion)
            : MsgBoxFmt(Section, "msgQtionDelDupli", {static_cast<int>(rows.size())}, MbYesNo | MbIconQuestion);
    // Nothing is deleted for a user who was logged out meanwhile, or for another who logged in.
    if (!OwnerLoggedIn())
        return;
    if (answer == IdYes) {
        // From the highest position down, so that each removal leaves the others' positions as they were.
        std::sort(targets.begin(), targets.end(),
                  [](const Target& a, const Target& b) { return a.position > b.position; });
        for (const Target& target : targets) {
            SaveReport report;
            if (TDataOperation(state_).DeleteSiteAt(target.position, target.url, &report))
                continue;
            // A refused save: the table is the file's again (or unchanged), and the rest waits for the
            // user to look at it.
            if (HandleRefusedSave(state_, Section, report))
                break;
            // Any other failure is reported and the loop goes on with the next target.
            MsgBox(Section, "msgErrorToSave", MbIconError);
        }
    }
    FillList();
    // Example: rows 3 and 4 of 5 deleted leave 3 rows; row 3 is past the end, so row 2, now the
    // last, is selected. With no rows left, row is out of range and only UpdateSelection runs.
    int row = rows.front();
    if (row >= ListView->topLevelItemCount())
        row = row - 1;
    if (row >= 0 && row < ListView->topLevelItemCount())
        SelectRow(row);
    else
        UpdateSelection();
}

// Opens the first selected row's stored address through the host; after a log-out a double-click
// does nothing.
void TFList::ListViewDblClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !OwnerLoggedIn())
        return;
    host_.OpenSite(RowUrl(rows.front()));
}

void TFList::cbMaskingClick() {
    // The owner check goes to FollowMaskingBox as a callback, evaluated by it rather than once
    // here.
    FollowMaskingBox(host_, this, *cbMasking, *ePwd, [this] { return OwnerLoggedIn(); });
}

// SitesSaved is called on the host only for the owner; the dialog closes as accepted in every
// case.
void TFList::btnOkayClick() {
    if (OwnerLoggedIn())
        host_.SitesSaved();
    accept();
}

// Escape closes through OK, as the list has no Cancel button; every other key is left unhandled by
// returning false.
bool TFList::FormKeyDown(QWidget*, int key) {
    if (key == Qt::Key_Escape) {
        btnOkay->click();
        return true;
    }
    return false;
}
