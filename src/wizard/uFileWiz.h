// The data-file wizard FFileWiz: a modal, page-by-page dialog for whole-file work on the logged-in
// user's sites.
//
//   page  name          what
//   0     PageStart     the task: import (rbInExec), export (rbOutExec) or merge (rbAddExec)
//   1     PageIn        the file to import and its password
//   2     PageOut       the folder to export to and the new file's password
//   3     PageAdd       the file to merge and its password
//   4     PageProgress  the operation runs; the wizard cannot be closed
//   5     PageEnd       done; btnCancel closes
//
// Import and merge read the whole chosen file into the wizard's own table first and check it: a file
// that turns out damaged changes nothing. Only then is the new table (the file's sites, or a copy of the
// user's sites with the file's merged in) saved as the user's data file, in steps, and only the save's
// last step puts it into the login state. Export writes the user's sites, in steps, to a file that
// replaces its target only once complete; it refuses the user's own data file and its backup. Each
// operation runs in time slices on the event loop, so the window keeps answering and its progress bar
// moves; a failure goes back to the operation's page with a message, and the success page shows only
// after the file was written.
//
// A wizard whose user was logged out, or whose user or data file changed while it was open, saves
// nothing: a log-out closes it as Cancel with its dialogs (FileWizHost::CloseFileWizard) and drops the
// running operation.
//
// The methods are in two files: uFileWiz.cpp (the form, its pages, their validations) and
// uFileWizWork.cpp (the operations of page 4).
#pragma once

#include "uFormSupport.h"
#include "uFormTexts.h"
#include "uGlobal.h"
#include "uSiteMerge.h"

#include <cstdint>
#include <memory>
#include <string>

class FileWizHost;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QWidget;
class TFFileWizDupli;
class TSiteFileReader;
class TSiteFileWriter;
class TTableSave;

class TFFileWiz : public TKeyPreviewDialog {
    Q_OBJECT

public:
    enum : int {
        PageStartIndex = 0,
        PageInIndex = 1,
        PageOutIndex = 2,
        PageAddIndex = 3,
        PageProgressIndex = 4,
        PageEndIndex = 5,
    };

    TFFileWiz(LoginState& state, FileWizHost& host, QWidget* parent = nullptr);
    ~TFFileWiz() override;

    // Frame.
    QLabel* lbTitle = nullptr;
    QLabel* lbDescription = nullptr;
    QStackedWidget* PageControl = nullptr;
    QPushButton* btnBefore = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
    // Page 0.
    QWidget* PageStart = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* rbInExec = nullptr;
    QLabel* lbStartIn = nullptr;
    QRadioButton* rbOutExec = nullptr;
    QLabel* lbStartOut = nullptr;
    QRadioButton* rbAddExec = nullptr;
    QLabel* lbStartAdd = nullptr;
    // Page 1.
    QWidget* PageIn = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* feInSet = nullptr; // with its browse button inside
    QLabel* Label3 = nullptr;
    QLineEdit* eInPwd = nullptr;
    QLabel* lbNotice = nullptr;
    // Page 2.
    QWidget* PageOut = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* eOutFolderSet = nullptr;
    QPushButton* btnSelFolder = nullptr;
    QLabel* lbOutPwdSet = nullptr;
    QLineEdit* eOutPwd = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* eOutRe = nullptr;
    // Page 3.
    QWidget* PageAdd = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* feAddSet = nullptr; // with its browse button inside
    QLabel* Label7 = nullptr;
    QLineEdit* eAddPwd = nullptr;
    // Page 4.
    QWidget* PageProgress = nullptr;
    QLabel* Label8 = nullptr;
    QProgressBar* pbProgress = nullptr;
    // Page 5.
    QWidget* PageEnd = nullptr;
    QLabel* Label9 = nullptr;

    // Runs the operation's time slices (zero-interval, stopped while a duplicate dialog is up).
    QTimer* WorkTimer = nullptr;

    // The standing duplicate choice of a merge (TStandingChoice).
    int Standing = 0;

    int CurrentPage() const;
    // Shows a page as entering it does (titles, buttons; page 4 starts the chosen operation).
    void ShowPage(int page);

    // Handlers.
    void rbExecClick();
    void btnNextClick();
    void btnBeforeClick();
    void btnCancelClick();
    void btnSelFolderClick();
    void feInSetButtonClick();
    void feAddSetButtonClick();
    // One time slice of the running operation.
    void WorkTimerTimer();
    // Keys, seen by the form before its controls: Enter moves feInSet → eInPwd, eOutFolderSet → eOutPwd →
    // eOutRe, feAddSet → eAddPwd and clicks btnNext from the last edit of a page or from a task's radio
    // button; Enter on a button clicks it; Escape anywhere clicks btnCancel.
    bool FormKeyDown(QWidget* control, int key) override;

    // Validations of pages 1 to 3: true when the page's input is good; otherwise a message and the focus
    // on the field to correct.
    bool ValidateIn();
    bool ValidateOut();
    bool ValidateAdd();

    // Whether an operation is running (page 4), and running it to its end at once, as the time slices
    // would (for tests; dialogs and messages still come through the host and the message service).
    bool OperationRunning() const;
    void RunOperationToEnd();
    // What the last merge did.
    const MergeCounts& Counts() const { return counts_; }
    // The duplicate dialog that is open now, or nullptr.
    TFFileWizDupli* OpenDupli() const { return dupli_; }

    // The user is being logged out: the URL-change dialog, the duplicate dialog, then the wizard close as
    // Cancel; the running operation is dropped (a file not yet complete is discarded).
    void CloseForLogOut();

    const FormTexts& Texts() const { return texts_; }

protected:
    void closeEvent(QCloseEvent* event) override;

public:
    void reject() override;

private:
    enum class Work { None, Read, Merge, Save, Write };

    void BuildControls();
    QWidget* BuildPageStart();
    QWidget* BuildPageIn();
    QWidget* BuildPageOut();
    QWidget* BuildPageAdd();
    QWidget* BuildPageProgress();
    QWidget* BuildPageEnd();
    // The five multi-line labels from their keys, then the form as large as its texts need.
    void SetMultiLineLabels();
    void FitTexts();
    // The wizard's user is still the one logged in, with the same data file, and the wizard was not
    // closed by a log-out.
    bool OwnerLoggedIn() const;
    // The page's file name without surrounding double quotes, as a path.
    static std::string FileNameOf(const QLineEdit& edit);

    // uFileWizWork.cpp
    void StartOperation();
    // Runs steps until the slice of `budgetMs` milliseconds is used (negative: no limit) or the work
    // stops; answers whether work remains.
    bool RunSlice(int budgetMs);
    // One step of the operation; false when it ended, failed or waits.
    bool Step();
    bool StepRead();
    bool StepMerge();
    bool StepSave();
    bool StepWrite();
    // The save of the new table as the user's data file begins.
    bool BeginSave(SiteTableList sites);
    // The incoming record at `position` of the merge's table is a duplicate: asks (or applies the
    // standing choice). False when the wizard was closed meanwhile.
    bool ResolveDuplicate(const RecSite& incoming, int position);
    // The operation failed: the message, then back to the operation's page, nothing changed.
    void Fail(const char* key);
    void FailSave();
    void Succeed();
    // Drops whatever the operation holds; a file not yet complete is discarded.
    void DropWork();
    void SetProgress(std::int64_t value);
    // The progress of read, merge and save as one bar of TransferTotal(n).
    void ShowPhaseProgress(int phase, int phases, int done, int count);

    LoginState& state_;
    FileWizHost& host_;
    FormTexts texts_;
    std::string ownerId_;
    std::string ownerFile_;
    bool closedForLogOut_ = false;

    RecFileHeader header_{}; // of the file chosen for import or merge, when it was checked
    std::string sourcePath_; // import, merge
    std::string sourcePwd_;
    std::string targetPath_; // export
    std::string targetPwd_;
    Work work_ = Work::None;
    int operation_ = -1; // the page of the running operation
    std::unique_ptr<TSiteFileReader> reader_;
    RecFileHeader sourceHeader_{};
    SiteTableList incoming_; // the chosen file's sites, read whole before anything else
    SiteTableList table_;    // merge and export: the copy of the user's sites worked on
    int next_ = 0;           // merge and export: the next record
    std::unique_ptr<TTableSave> save_;
    std::unique_ptr<TSiteFileWriter> writer_;
    std::int64_t total_ = 0; // the bar's whole, TransferTotal of the file or the table
    MergeCounts counts_;
    TFFileWizDupli* dupli_ = nullptr;
};
