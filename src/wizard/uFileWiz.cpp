/*
 * Builds the data-file wizard's form and handles its page-to-page navigation, its file and folder
 * browsing, and the checks of pages 1 to 3. The constructor registers the wizard with its host,
 * builds the pages, applies the language texts, sets the multi-line labels, sizes the form and
 * shows page 0. Next leads from the chosen task's page through its Validate method, which stores
 * the source or target path and password (and the source's header) only when every check passes.
 * Only then does it record the page in operation_ and show page 4, whose entry starts the
 * operation. After each message box, OwnerLoggedIn is checked again, because a log-out can happen
 * while the box waits.
 */
#include "uFileWiz.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uFileWizDupli.h"
#include "uFileWizHost.h"
#include "uMessageService.h"
#include "uSecretMemory.h"
#include "uSiteTransfer.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

// The message section of every text and message lookup of this form, and the name under which
// texts_ registers its widgets.
constexpr std::string_view Section = "FFileWiz";
// The designed client size; FitTexts grows the form beyond it when texts need more room, but never
// shrinks it below.
constexpr int ClientWidth = 337;
constexpr int ClientHeight = 248;
constexpr int PageMargin = 12;
constexpr int Indent = 18; // a radio button's explanation under it

// The texts each page shows in the frame's title and description, with their design-time texts.
struct PageTexts {
    const char* titleKey;
    const char* title;
    const char* descriptionKey;
    const char* description;
};
// Indexed by page: entries 0 to 3 belong to PageStartIndex to PageAddIndex, so their order must
// follow the page enum; ShowPage reads only these four, and FitTexts measures all of them.
const PageTexts TitleTexts[] = {
    {"lbTitle", "파일작업 마법사", "lbDescription", "원하는 작업을 선택한 후 '다음' 버튼을 눌러 주십시오."},
    {"lbTitle_in", "파일 가져오기", "lbDescription_in", "가져올 데이터 파일과 그 파일의 비밀번호를 입력해 주십시오."},
    {"lbTitle_out", "파일 내보내기", "lbDescription_out", "내보낼 폴더와 새 파일에 설정할 비밀번호를 입력해 주십시오."},
    {"lbTitle_add", "파일 통합하기", "lbDescription_add", "통합할 데이터 파일과 그 파일의 비밀번호를 입력해 주십시오."},
};

// A text of the form's message section as a label shows it: its design-time text without a language
// file or key, lines broken at "|".
QString SectionText(const char* key, const char* designedUtf8) {
    // The lookup breaks lines at "|" as CR LF; the replace turns each break into the single LF a
    // QLabel breaks at.
    QString text = ToQString(GetMessageTextOr(Section, key, FromQString(Designed(designedUtf8))));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QLabel* MakeLabel(const char* utf8, QWidget* parent) {
    return new QLabel(Designed(utf8), parent);
}

// A page with its contents stacked from the top.
QVBoxLayout* PageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(PageMargin, PageMargin, PageMargin, 4);
    layout->setSpacing(4);
    return layout;
}

QHBoxLayout* Indented(QWidget* control) {
    auto* row = new QHBoxLayout;
    // The left margin of Indent puts the control under the text of the radio button or title above
    // it; the 4 at the bottom separates it from the next row.
    row->setContentsMargins(Indent, 0, 0, 4);
    row->addWidget(control);
    return row;
}

QLineEdit* MakeFileEdit(QWidget* parent, QObject* receiver, const std::function<void()>& browse) {
    auto* edit = new QLineEdit(parent);
    // The browse button is an action drawn inside the edit at its trailing end; the connection
    // runs `browse` in the context of `receiver`, so it ends with the receiver.
    QAction* button = edit->addAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    QObject::connect(button, &QAction::triggered, receiver, browse);
    return edit;
}

} // namespace

// The order matters: the host reaches the wizard through wizard_ from the start. The widgets must
// exist and be registered before ApplyLanguage. SetMultiLineLabels then sets its five labels
// itself, and FitTexts measures the final texts. ownerId_ and ownerFile_ record who opened the
// wizard, for OwnerLoggedIn.
TFFileWiz::TFFileWiz(LoginState& state, FileWizHost& host, QWidget* parent)
    : TKeyPreviewDialog(parent), state_(state), host_(host), texts_(this, std::string(Section)),
      ownerId_(state.UserInfo.Id), ownerFile_(state.DataFilePath) {
    host_.wizard_ = this;
    BuildControls();
    ApplyLanguage(texts_);
    SetMultiLineLabels();
    FitTexts();
    Standing = scNone;
    ShowPage(PageStartIndex);
}

// The host's pointer is cleared only while it still names this wizard. DropWork discards an
// incomplete file before the tables are cleared, the stored passwords go through WipeString, and
// the four password edits are emptied.
TFFileWiz::~TFFileWiz() {
    if (host_.wizard_ == this)
        host_.wizard_ = nullptr;
    DropWork();
    incoming_.Clear();
    table_.Clear();
    WipeString(sourcePwd_);
    WipeString(targetPwd_);
    for (QLineEdit* edit : {eInPwd, eOutPwd, eOutRe, eAddPwd})
        edit->clear();
}

// ---- The form ----------------------------------------------------------------------------------------

void TFFileWiz::BuildControls() {
    setWindowTitle(Designed("파일작업"));
    SetUpFixedDialog(this, ClientWidth, ClientHeight);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    // Painted in the palette's Base role, so the title band stands apart from the pages below it.
    header->setBackgroundRole(QPalette::Base);
    lbTitle = new QLabel(header);
    QFont bold = lbTitle->font();
    bold.setBold(true);
    lbTitle->setFont(bold);
    lbDescription = new QLabel(header);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(10, 8, 10, 8);
    headerLayout->setSpacing(3);
    headerLayout->addWidget(lbTitle);
    headerLayout->addLayout(Indented(lbDescription));

    PageControl = new QStackedWidget(this);
    // Each Add names a widget with its designed name and type, so the language section's keys can
    // reach it.
    texts_.Add("lbTitle", "TLabel", lbTitle);
    texts_.Add("lbDescription", "TLabel", lbDescription);
    texts_.Add("PageControl", "TPageControl", PageControl);
    // The order of addWidget fixes the stack indices, which must match PageStartIndex to
    // PageEndIndex (0 to 5).
    PageControl->addWidget(BuildPageStart());
    PageControl->addWidget(BuildPageIn());
    PageControl->addWidget(BuildPageOut());
    PageControl->addWidget(BuildPageAdd());
    PageControl->addWidget(BuildPageProgress());
    PageControl->addWidget(BuildPageEnd());

    btnBefore = MakeFormButton(this, "< 이전(&B)", 0, 0, 75, 24);
    btnNext = MakeFormButton(this, "다음(&N) >", 0, 0, 75, 24);
    btnCancel = MakeFormButton(this, "취소(&C)", 0, 0, 75, 24);
    // At least the designed 75 pixels; a longer translated caption can still widen a button.
    for (QPushButton* button : {btnBefore, btnNext, btnCancel})
        button->setMinimumWidth(75);
    // Page 0 starts with Back hidden and Next disabled until a task's radio button is clicked
    // (rbExecClick).
    btnBefore->hide();
    btnNext->setEnabled(false);

    auto* lineTop = new QFrame(this);
    lineTop->setFrameShape(QFrame::HLine);
    lineTop->setFrameShadow(QFrame::Sunken);
    auto* lineBottom = new QFrame(this);
    lineBottom->setFrameShape(QFrame::HLine);
    lineBottom->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(btnBefore);
    buttons->addWidget(btnNext);
    buttons->addSpacing(8);
    buttons->addWidget(btnCancel);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(header);
    form->addWidget(lineTop);
    form->addWidget(PageControl, 1);
    form->addWidget(lineBottom);
    form->addSpacing(8);
    form->addLayout(buttons);

    WorkTimer = new QTimer(this);
    // With an interval of zero, each timeout comes as soon as the event loop has handled what is
    // waiting, so the window keeps answering between slices.
    WorkTimer->setInterval(0);
    connect(WorkTimer, &QTimer::timeout, this, [this] { WorkTimerTimer(); });

    for (QRadioButton* radio : {rbInExec, rbOutExec, rbAddExec})
        connect(radio, &QRadioButton::clicked, this, [this] { rbExecClick(); });
    connect(btnSelFolder, &QPushButton::clicked, this, [this] { btnSelFolderClick(); });
    connect(btnBefore, &QPushButton::clicked, this, [this] { btnBeforeClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // Keys of these controls reach FormKeyDown before the control handles them.
    PreviewKeysOf({rbInExec, rbOutExec, rbAddExec, feInSet, eInPwd, eOutFolderSet, btnSelFolder, eOutPwd, eOutRe,
                   feAddSet, eAddPwd, btnBefore, btnNext, btnCancel});

    texts_.Add("btnBefore", "TButton", btnBefore);
    texts_.Add("btnNext", "TButton", btnNext);
    texts_.Add("btnCancel", "TButton", btnCancel);
}

QWidget* TFFileWiz::BuildPageStart() {
    PageStart = new QWidget;
    QVBoxLayout* layout = PageLayout(PageStart);
    Label1 = MakeLabel("원하는 작업 유형을 선택하여 주십시오", PageStart);
    layout->addWidget(Label1);
    layout->addSpacing(4);
    texts_.Add("PageStart", "TTabSheet", PageStart);
    texts_.Add("Label1", "TLabel", Label1);
    struct Choice {
        // References to the members, so the loop below assigns rbInExec, lbStartIn and the others
        // directly.
        QRadioButton*& radio;
        const char* radioName;
        const char* caption;
        QLabel*& label;
        const char* labelName;
    };
    const Choice choices[] = {{rbInExec, "rbInExec", "파일 가져오기", lbStartIn, "lbStartIn"},
                              {rbOutExec, "rbOutExec", "파일 내보내기", lbStartOut, "lbStartOut"},
                              {rbAddExec, "rbAddExec", "파일 통합하기", lbStartAdd, "lbStartAdd"}};
    for (const Choice& c : choices) {
        c.radio = new QRadioButton(Designed(c.caption), PageStart);
        c.label = new QLabel(PageStart);
        layout->addWidget(c.radio);
        layout->addLayout(Indented(c.label));
        texts_.Add(c.radioName, "TRadioButton", c.radio);
        texts_.Add(c.labelName, "TLabel", c.label);
    }
    layout->addStretch(1);
    return PageStart;
}

QWidget* TFFileWiz::BuildPageIn() {
    PageIn = new QWidget;
    QVBoxLayout* layout = PageLayout(PageIn);
    Label2 = MakeLabel("가져올 데이터 파일을 선택해 주십시오", PageIn);
    feInSet = MakeFileEdit(PageIn, this, [this] { feInSetButtonClick(); });
    Label3 = MakeLabel("선택된 파일에 설정된 비밀번호를 입력해 주십시오", PageIn);
    eInPwd = new QLineEdit(PageIn);
    // Each of the four password edits gets the same two calls: masking and a limit to the current
    // code page.
    MakePasswordEdit(eInPwd);
    LimitToCodePage(eInPwd, -1);
    lbNotice = new QLabel(PageIn);
    layout->addWidget(Label2);
    layout->addWidget(feInSet);
    layout->addSpacing(6);
    layout->addWidget(Label3);
    layout->addWidget(eInPwd);
    layout->addSpacing(8);
    layout->addWidget(lbNotice);
    layout->addStretch(1);
    texts_.Add("PageIn", "TTabSheet", PageIn);
    texts_.Add("Label2", "TLabel", Label2);
    texts_.Add("feInSet", "TFilenameEdit", feInSet);
    texts_.Add("Label3", "TLabel", Label3);
    texts_.Add("eInPwd", "TEdit", eInPwd);
    texts_.Add("lbNotice", "TLabel", lbNotice);
    return PageIn;
}

QWidget* TFFileWiz::BuildPageOut() {
    PageOut = new QWidget;
    QVBoxLayout* layout = PageLayout(PageOut);
    Label4 = MakeLabel("내보낼 폴더를 선택해 주십시오", PageOut);
    eOutFolderSet = new QLineEdit(PageOut);
    btnSelFolder = MakeFormButton(PageOut, "선택", 0, 0, 60, 22);
    lbOutPwdSet = new QLabel(PageOut);
    eOutPwd = new QLineEdit(PageOut);
    MakePasswordEdit(eOutPwd);
    LimitToCodePage(eOutPwd, -1);
    Label5 = MakeLabel("한번 더 입력해 주십시오", PageOut);
    eOutRe = new QLineEdit(PageOut);
    MakePasswordEdit(eOutRe);
    LimitToCodePage(eOutRe, -1);
    auto* folder = new QHBoxLayout;
    folder->setSpacing(4);
    folder->addWidget(eOutFolderSet, 1);
    folder->addWidget(btnSelFolder);
    layout->addWidget(Label4);
    layout->addLayout(folder);
    layout->addSpacing(6);
    layout->addWidget(lbOutPwdSet);
    layout->addWidget(eOutPwd);
    layout->addWidget(Label5);
    layout->addWidget(eOutRe);
    layout->addStretch(1);
    texts_.Add("PageOut", "TTabSheet", PageOut);
    texts_.Add("Label4", "TLabel", Label4);
    texts_.Add("eOutFolderSet", "TEdit", eOutFolderSet);
    texts_.Add("btnSelFolder", "TButton", btnSelFolder);
    texts_.Add("lbOutPwdSet", "TLabel", lbOutPwdSet);
    texts_.Add("eOutPwd", "TEdit", eOutPwd);
    texts_.Add("Label5", "TLabel", Label5);
    texts_.Add("eOutRe", "TEdit", eOutRe);
    return PageOut;
}

QWidget* TFFileWiz::BuildPageAdd() {
    PageAdd = new QWidget;
    QVBoxLayout* layout = PageLayout(PageAdd);
    Label6 = MakeLabel("통합할 데이터 파일을 선택해 주십시오", PageAdd);
    feAddSet = MakeFileEdit(PageAdd, this, [this] { feAddSetButtonClick(); });
    Label7 = MakeLabel("통합할 파일에 설정되어 있는 비밀번호를 입력해 주십시오", PageAdd);
    eAddPwd = new QLineEdit(PageAdd);
    MakePasswordEdit(eAddPwd);
    LimitToCodePage(eAddPwd, -1);
    layout->addWidget(Label6);
    layout->addWidget(feAddSet);
    layout->addSpacing(6);
    layout->addWidget(Label7);
    layout->addWidget(eAddPwd);
    layout->addStretch(1);
    texts_.Add("PageAdd", "TTabSheet", PageAdd);
    texts_.Add("Label6", "TLabel", Label6);
    texts_.Add("feAddSet", "TFilenameEdit", feAddSet);
    texts_.Add("Label7", "TLabel", Label7);
    texts_.Add("eAddPwd", "TEdit", eAddPwd);
    return PageAdd;
}

QWidget* TFFileWiz::BuildPageProgress() {
    PageProgress = new QWidget;
    QVBoxLayout* layout = PageLayout(PageProgress);
    Label8 = MakeLabel("파일 '가져오기' 작업이 진행중입니다.", PageProgress);
    pbProgress = new QProgressBar(PageProgress);
    pbProgress->setTextVisible(false);
    // A range of 0 to 1 at 0 shows an empty bar until the operation sets its own range.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    layout->addSpacing(12);
    layout->addWidget(Label8);
    layout->addSpacing(6);
    layout->addWidget(pbProgress);
    layout->addStretch(1);
    texts_.Add("PageProgress", "TTabSheet", PageProgress);
    texts_.Add("Label8", "TLabel", Label8);
    texts_.Add("pbProgress", "TProgressBar", pbProgress);
    return PageProgress;
}

QWidget* TFFileWiz::BuildPageEnd() {
    PageEnd = new QWidget;
    QVBoxLayout* layout = PageLayout(PageEnd);
    Label9 = MakeLabel("작업이 성공적으로 완료되었습니다.", PageEnd);
    layout->addSpacing(12);
    layout->addWidget(Label9);
    layout->addStretch(1);
    texts_.Add("PageEnd", "TTabSheet", PageEnd);
    texts_.Add("Label9", "TLabel", Label9);
    return PageEnd;
}

// Each "|" of a designed text becomes a line break through SectionText: the designed text of
// lbStartIn, with one "|", shows as two lines.
void TFFileWiz::SetMultiLineLabels() {
    lbStartIn->setText(
        SectionText("lbStartIn", "다른 데이터 파일(백업 파일 포함)의 사이트 정보로|현재의 사이트 정보를 바꿉니다."));
    lbStartOut->setText(
        SectionText("lbStartOut",
                    "현재의 사이트 정보를 다른 폴더에 데이터 파일로|내보냅니다. 다른 비밀번호를 설정할 수 있습니다."));
    lbStartAdd->setText(SectionText(
        "lbStartAdd",
        "다른 데이터 파일의 사이트 정보를 현재의 사이트|정보에 추가합니다. 중복된 사이트는 직접 선택합니다."));
    lbNotice->setText(SectionText(
        "lbNotice", "주의: 파일을 가져오면 현재 저장된 사이트 정보는|모두 지워지고 선택한 파일의 정보로 바뀝니다."));
    lbOutPwdSet->setText(SectionText(
        "lbOutPwdSet", "내보낼 파일에 설정할 비밀번호를 입력해 주십시오.|비워 두면 현재 비밀번호가 설정됩니다."));
}

void TFFileWiz::FitTexts() {
    // The title and the description change with the page: they get the room of the longest of theirs.
    int titleWidth = 0;
    int descriptionWidth = 0;
    for (const PageTexts& t : TitleTexts) {
        // Measured with each label's own font metrics, so the bold title is measured bold; every
        // page's title is measured, not only page 0's.
        titleWidth = std::max(titleWidth, lbTitle->fontMetrics().horizontalAdvance(SectionText(t.titleKey, t.title)));
        descriptionWidth =
            std::max(descriptionWidth,
                     lbDescription->fontMetrics().horizontalAdvance(SectionText(t.descriptionKey, t.description)));
    }
    // Two pixels over the widest measured text, so the widest title or description still fits.
    lbTitle->setMinimumWidth(titleWidth + 2);
    lbDescription->setMinimumWidth(descriptionWidth + 2);
    lbTitle->setText(SectionText(TitleTexts[0].titleKey, TitleTexts[0].title));
    lbDescription->setText(SectionText(TitleTexts[0].descriptionKey, TitleTexts[0].description));
    // Every page's texts shown whole: the form is as large as the largest page needs, never smaller than
    // designed. The layouts of the pages not shown kept what they measured before the texts came.
    for (QLayout* inner : findChildren<QLayout*>())
        inner->invalidate();
    layout()->invalidate();
    const QSize needed = layout()->sizeHint();
    // For example, a needed size of 360 by 230 gives a fixed form of 360 by 248.
    setFixedSize(std::max(ClientWidth, needed.width()), std::max(ClientHeight, needed.height()));
}

// ---- Pages -------------------------------------------------------------------------------------------

int TFFileWiz::CurrentPage() const {
    return PageControl->currentIndex();
}

void TFFileWiz::ShowPage(int page) {
    PageControl->setCurrentIndex(page);
    // Only pages 0 to 3 have titles; pages 4 and 5 keep the title and button states of the
    // operation's page, except for what their own cases below change.
    if (page <= PageAddIndex) {
        const PageTexts& t = TitleTexts[page];
        lbTitle->setText(SectionText(t.titleKey, t.title));
        lbDescription->setText(SectionText(t.descriptionKey, t.description));
        btnBefore->setVisible(page != PageStartIndex);
        // Enabled again because page 4 disabled it, and a failed operation comes back to its page
        // through here.
        btnBefore->setEnabled(true);
        // On pages 1 to 3 Next is always enabled. On page 0 it is enabled only when a task is
        // checked, so coming back with Back keeps an earlier choice usable.
        btnNext->setEnabled(page != PageStartIndex || rbInExec->isChecked() || rbOutExec->isChecked() ||
                            rbAddExec->isChecked());
        btnCancel->setEnabled(true);
    }
    switch (page) {
    case PageStartIndex:
        // The chosen task, or the first: arrows choose another, Enter goes on.
        if (rbOutExec->isChecked())
            rbOutExec->setFocus();
        else if (rbAddExec->isChecked())
            rbAddExec->setFocus();
        else
            rbInExec->setFocus();
        break;
    case PageInIndex:
        feInSet->setFocus();
        break;
    case PageOutIndex:
        eOutFolderSet->setFocus();
        break;
    case PageAddIndex:
        feAddSet->setFocus();
        break;
    case PageProgressIndex:
        // All three buttons are disabled before StartOperation, so nothing can leave page 4 while
        // the operation starts or runs.
        btnBefore->setEnabled(false);
        btnNext->setEnabled(false);
        btnCancel->setEnabled(false);
        StartOperation();
        break;
    case PageEndIndex:
        btnBefore->hide();
        btnNext->hide();
        // Cancel becomes the close button, with its text from the btnCancel_cng key.
        btnCancel->setText(SectionText("btnCancel_cng", "닫기(&C)"));
        btnCancel->setEnabled(true);
        btnCancel->setFocus();
        break;
    default:
        break;
    }
}

void TFFileWiz::rbExecClick() {
    btnNext->setEnabled(true);
}

void TFFileWiz::btnNextClick() {
    const int page = CurrentPage();
    // From page 0, Next only moves on to the task's page; nothing is validated there.
    if (page == PageStartIndex) {
        if (rbInExec->isChecked())
            ShowPage(PageInIndex);
        else if (rbOutExec->isChecked())
            ShowPage(PageOutIndex);
        else if (rbAddExec->isChecked())
            ShowPage(PageAddIndex);
        return;
    }
    bool valid = false;
    if (page == PageInIndex)
        valid = ValidateIn();
    else if (page == PageOutIndex)
        valid = ValidateOut();
    else if (page == PageAddIndex)
        valid = ValidateAdd();
    // A message's wait may have seen the user logged out.
    if (!valid || !OwnerLoggedIn())
        return;
    // operation_ records the page the operation came from; showing page 4 then starts it.
    operation_ = page;
    ShowPage(PageProgressIndex);
}

void TFFileWiz::btnBeforeClick() {
    // Back acts only from pages 1 to 3; from page 4 it is disabled and on page 5 hidden.
    const int page = CurrentPage();
    if (page >= PageInIndex && page <= PageAddIndex)
        ShowPage(PageStartIndex);
}

void TFFileWiz::btnCancelClick() {
    // Cancel, Escape and the close box all lead into reject or closeEvent, which hold the wizard
    // on page 4.
    reject();
}

void TFFileWiz::reject() {
    // While an operation runs the wizard stays, unless its user is logged out.
    if (CurrentPage() == PageProgressIndex && !closedForLogOut_)
        return;
    TKeyPreviewDialog::reject();
}

void TFFileWiz::closeEvent(QCloseEvent* event) {
    // The window's close box is held on page 4 in the same way as reject.
    if (CurrentPage() == PageProgressIndex && !closedForLogOut_) {
        event->ignore();
        return;
    }
    TKeyPreviewDialog::closeEvent(event);
}

bool TFFileWiz::FormKeyDown(QWidget* control, int key) {
    // On page 4 btnCancel is disabled, and click() on a disabled button does nothing, so Escape
    // cannot leave a running operation.
    if (key == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    if (!IsEnterKey(key))
        return false;
    // Enter on a task's radio button acts as Next.
    if (control == rbInExec || control == rbOutExec || control == rbAddExec) {
        btnNext->click();
        return true;
    }
    // Each list holds one page's edits in order; the first MoveOnEnter that handles `control`
    // answers for the key.
    return MoveOnEnter(control, key, {feInSet, eInPwd}, btnNext) ||
           MoveOnEnter(control, key, {eOutFolderSet, eOutPwd, eOutRe}, btnNext) ||
           MoveOnEnter(control, key, {feAddSet, eAddPwd}, btnNext);
}

// ---- Browsing ----------------------------------------------------------------------------------------

namespace {

QString BrowseFile(FileWizHost& host, QWidget* over, const QLineEdit& edit) {
    OpenDialogTexts texts;
    // GetMessageTextOr returns the section's text for the key, or the designed text when none is
    // found.
    texts.Title = GetMessageTextOr(Section, "FileDialogTitle", FromQString(Designed("파일을 선택하세요")));
    texts.Filter = GetMessageTextOr(
        Section, "FileDialogFilter",
        FromQString(
            Designed("비밀번호 데이터 파일(*.pwd)|*.pwd|비밀번호 데이터 백업 파일(*.bak)|*.bak|모든 파일(*.*)|*.*")));
    // The filter's "|" came back as line breaks from the lookup.
    QString filter = ToQString(texts.Filter);
    // Turns each CR LF back into "|": a filter looked up as "A (*.pwd)" CR LF "*.pwd" becomes "A
    // (*.pwd)|*.pwd" again before QtFilter converts it.
    filter.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    texts.Filter = FromQString(filter);
    // The dialog starts from what the edit already holds.
    return host.ChooseFile(over, ToQString(texts.Title), texts.QtFilter(), edit.text());
}

} // namespace

void TFFileWiz::feInSetButtonClick() {
    const QString chosen = BrowseFile(host_, this, *feInSet);
    // An empty answer means the dialog was cancelled; the edit keeps its text.
    if (!chosen.isEmpty())
        SetEditText(*feInSet, chosen);
}

void TFFileWiz::feAddSetButtonClick() {
    const QString chosen = BrowseFile(host_, this, *feAddSet);
    if (!chosen.isEmpty())
        SetEditText(*feAddSet, chosen);
}

void TFFileWiz::btnSelFolderClick() {
    const std::string caption = GetMessageTextOr(Section, "SelectFolder",
                                                 FromQString(Designed("데이터 파일을 내보낼 폴더를 선택해 주십시오.")));
    QString chosen = host_.ChooseFolder(this, ToQString(caption), eOutFolderSet->text());
    if (chosen.isEmpty())
        return;
    // A trailing "/" lets ValidateOut append the file name directly: "/tmp/out" becomes
    // "/tmp/out/".
    if (!chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    SetEditText(*eOutFolderSet, chosen);
}

// ---- Validations -------------------------------------------------------------------------------------

std::string TFFileWiz::FileNameOf(const QLineEdit& edit) {
    QString name = edit.text();
    // A name pasted with the quotes of a shell or a file manager.
    if (name.startsWith(QLatin1Char('"')))
        name = name.size() < 2 ? QString() : name.mid(1, name.size() - 2);
    // QFile::encodeName turns the name into the local file-system encoding that std::filesystem
    // and mkdir take.
    return QFile::encodeName(name).toStdString();
}

namespace {

// Where a chain of symbolic links at `path` ends, also when its last target does not exist (yet): a
// writer that follows the links would create the file there.
std::string LinksFollowed(const std::string& path) {
    std::filesystem::path at = path;
    std::error_code error;
    // At most 40 hops, so a loop of links still ends; a path that does not exist, or whose check
    // fails, is not a symlink and ends the walk.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(at, error); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error)
            break;
        // A relative link target is resolved against the link's own folder: a link /d/x to "y"
        // leads on to /d/y.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.string();
}

// True when writing at `target` would write the user's own data file or its backup.
bool IsOwnFile(const LoginState& state, const std::string& target) {
    // Both the path as written and the end of its links are compared with the data file and its
    // backup, so a link pointing at either is refused too.
    const std::string real = LinksFollowed(target);
    for (const std::string& own : {state.DataFilePath, state.BackupFilePath()})
        if (SameFile(target, own) || SameFile(real, own))
            return true;
    return false;
}

// Reads the header of a file chosen for import or merge, with its password; the records are read by
// the operation.
TransferResult CheckSource(const std::string& path, std::string_view password, RecFileHeader& header) {
    TSiteFileReader reader;
    // The header is copied out only on TransferOk; on any other result `header` keeps its previous
    // contents.
    const TransferResult result = reader.Open(path, password);
    if (result == TransferOk)
        header = reader.Header();
    return result;
}

bool IsFile(const std::string& path) {
    std::error_code ignored;
    // An empty path is false without touching the file system; a failed check counts as not a
    // file.
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

} // namespace

// The checks run in order (name given, file exists, password given, file opens with it), and the
// first that fails shows its message and returns.
bool TFFileWiz::ValidateIn() {
    if (feInSet->text().isEmpty()) {
        MsgBox(Section, "msgErrorInFile", MbIconError);
        feInSet->setFocus();
        return false;
    }
    const std::string path = FileNameOf(*feInSet);
    if (!IsFile(path)) {
        MsgBox(Section, "msgErrorInNotExist", MbIconError);
        feInSet->setFocus();
        return false;
    }
    std::string password = FromQString(eInPwd->text());
    // The local copy of the password goes through WipeOnScopeExit on every return below.
    const WipeOnScopeExit wipe(password);
    if (password.empty()) {
        MsgBox(Section, "msgErrorInNoPwd", MbIconError);
        eInPwd->setFocus();
        return false;
    }
    switch (CheckSource(path, password, header_)) {
    case TransferOk:
        break;
    case TransferWrongPassword:
        MsgBox(Section, "msgErrorInWorngPwd", MbIconError);
        eInPwd->setFocus();
        return false;
    case TransferBusy:
        MsgBox(Section, "msgErrorSourceBusy", MbIconError);
        feInSet->setFocus();
        return false;
    // Any other result, whatever the cause, is reported as a damaged file.
    default:
        MsgBox(Section, "msgErrorInDamageFile", MbIconError);
        feInSet->setFocus();
        return false;
    }
    // The path and password are stored only after the file opened with them; ReplaceSecret puts
    // the password into sourcePwd_.
    sourcePath_ = path;
    ReplaceSecret(sourcePwd_, password);
    return true;
}

bool TFFileWiz::ValidateAdd() {
    const std::string path = FileNameOf(*feAddSet);
    // This emptiness check is made on FileNameOf's result, so a name of just two quotes counts as
    // empty, unlike ValidateIn's check of the raw text.
    if (path.empty()) {
        MsgBox(Section, "msgErrorAddFile", MbIconError);
        feAddSet->setFocus();
        return false;
    }
    if (!IsFile(path)) {
        MsgBox(Section, "msgErrorAddNotExist", MbIconError);
        feAddSet->setFocus();
        return false;
    }
    std::string password = FromQString(eAddPwd->text());
    const WipeOnScopeExit wipe(password);
    if (password.empty()) {
        MsgBox(Section, "msgErrorAddPwd", MbIconError);
        eAddPwd->setFocus();
        return false;
    }
    switch (CheckSource(path, password, header_)) {
    case TransferOk:
        break;
    case TransferWrongPassword:
        MsgBox(Section, "msgErrorAddWrongPwd", MbIconError);
        eAddPwd->setFocus();
        return false;
    case TransferBusy:
        MsgBox(Section, "msgErrorSourceBusy", MbIconError);
        feAddSet->setFocus();
        return false;
    default:
        MsgBox(Section, "msgErrorAddDamageFile", MbIconError);
        feAddSet->setFocus();
        return false;
    }
    sourcePath_ = path;
    ReplaceSecret(sourcePwd_, password);
    return true;
}

bool TFFileWiz::ValidateOut() {
    if (eOutFolderSet->text().isEmpty()) {
        MsgBox(Section, "msgErrorOutFolder", MbIconError);
        eOutFolderSet->setFocus();
        return false;
    }
    // The two fields are compared before the emptiness check, so two empty fields pass here and
    // reach the empty-password case.
    if (eOutPwd->text() != eOutRe->text()) {
        MsgBox(Section, "msgErrorOutDismatch", MbIconError);
        eOutPwd->setFocus();
        return false;
    }
    std::string password = FromQString(eOutPwd->text());
    const WipeOnScopeExit wipe(password);
    if (password.empty()) {
        MsgBox(Section, "msgInfoOutNopwd", MbIconInformation);
        // The message box waits for the user, during which a log-out can happen; the master
        // password is read only while the owner is still logged in.
        if (!OwnerLoggedIn())
            return false;
        // The exported file opens with the master password.
        ReplaceSecret(password, state_.UserInfo.Pwd);
        // Both edits show the master password, so a later return to this page passes the
        // comparison above.
        eOutPwd->setText(ToQString(password));
        eOutRe->setText(ToQString(password));
    }
    std::string folder = QFile::encodeName(eOutFolderSet->text()).toStdString();
    // The folder is non-empty because the edit's text was checked above; the "/" is added when it
    // was typed without one.
    if (folder.back() != '/')
        folder += '/';
    // The target is the folder plus the user's id plus ".pwd": folder "/tmp/out/" and id "u1" give
    // "/tmp/out/u1.pwd".
    const std::string target = folder + state_.UserInfo.Id + ".pwd";
    // Never over the user's own data file or its backup, whatever path leads there.
    if (IsOwnFile(state_, target)) {
        MsgBox(Section, "msgErrorOutOwnFile", MbIconError);
        eOutFolderSet->setFocus();
        return false;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(folder, ignored)) {
        // symlink_status makes a link at the target count as existing even when the link's own
        // target does not.
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ignored))) {
            // The old file stays until the new one is complete.
            const int answer =
                MsgBoxFmt(Section, "msgQtionOutOverwrite", {state_.UserInfo.Id}, MbYesNo | MbIconQuestion);
            if (!OwnerLoggedIn())
                return false;
            if (answer != IdYes) {
                eOutFolderSet->setFocus();
                return false;
            }
        }
    } else {
        const int answer = MsgBox(Section, "msgQtionOutNotExist", MbYesNo | MbIconQuestion);
        if (!OwnerLoggedIn())
            return false;
        if (answer != IdYes) {
            eOutFolderSet->setFocus();
            return false;
        }
        // One level, for the owner alone: it will hold a file of secrets.
        if (::mkdir(folder.c_str(), 0700) != 0) {
            MsgBox(Section, "msgErrorOutMakeFolder", MbIconError);
            eOutFolderSet->setFocus();
            return false;
        }
    }
    // The target and its password are stored only after every check and answer above.
    targetPath_ = target;
    ReplaceSecret(targetPwd_, password);
    return true;
}

// ---- Log-out -----------------------------------------------------------------------------------------

bool TFFileWiz::OwnerLoggedIn() const {
    // The wizard is false once a log-out closed it, once nobody is logged in, or once the
    // logged-in user or data file differs from those recorded when it opened.
    return !closedForLogOut_ && state_.LoggedIn() && state_.UserInfo.Id == ownerId_ &&
           state_.DataFilePath == ownerFile_;
}

void TFFileWiz::CloseForLogOut() {
    // The flag is set first, so the page-4 guard of reject lets the wizard close; the duplicate
    // dialog is closed and the work dropped before the wizard itself.
    closedForLogOut_ = true;
    if (dupli_ != nullptr)
        dupli_->CloseForLogOut();
    DropWork();
    reject();
}
