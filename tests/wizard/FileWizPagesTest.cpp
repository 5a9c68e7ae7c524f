// The wizard's pages: the way through them, the keys, the texts from the language file, the browse
// buttons, and the validation of each operation's page as a table of cases (message and focus).
#include "WizardFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <sys/stat.h>

namespace {

// Sites for the page tests; only B is used as an import source.
const Site A{"http://a.example/login", "ann", "s3cret", "Site A"};
const Site B{"B.EXAMPLE", "bob", "pw-b", "Domain B", true};

class FileWizPages : public WizardTest {};

// Walks from the start page to each task's page and back, checking the buttons, the focus, the
// titles and the input.
TEST_F(FileWizPages, NextFollowsTheChosenTaskAndBackKeepsTheInput) {
    LogIn("kim", "pw", {A});
    auto w = Open();
    EXPECT_EQ(w->objectName(), "FFileWiz");
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageStartIndex);
    // Next stays disabled until a task is picked, and Back is hidden on the start page.
    EXPECT_FALSE(w->btnNext->isEnabled()) << "no task chosen yet";
    EXPECT_FALSE(w->btnBefore->isVisible());
    EXPECT_EQ(w->lbTitle->text().toStdString(), "파일작업 마법사");

    struct Case {
        QRadioButton* task;
        int page;
        QWidget* focus;
        const char* title;
    };
    // Each task leads to its own page, with the focus in that page's first edit and the page's
    // title shown.
    const Case cases[] = {{w->rbInExec, TFFileWiz::PageInIndex, w->feInSet, "파일 가져오기"},
                          {w->rbOutExec, TFFileWiz::PageOutIndex, w->eOutFolderSet, "파일 내보내기"},
                          {w->rbAddExec, TFFileWiz::PageAddIndex, w->feAddSet, "파일 통합하기"}};
    for (const Case& c : cases) {
        Choose(*w, c.task);
        EXPECT_EQ(w->CurrentPage(), c.page);
        EXPECT_TRUE(w->btnBefore->isVisible());
        EXPECT_TRUE(w->btnNext->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.page;
        EXPECT_EQ(w->lbTitle->text().toStdString(), c.title);
        // Back returns to the start page and hides itself again.
        w->btnBeforeClick();
        EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageStartIndex);
        EXPECT_FALSE(w->btnBefore->isVisible());
    }
    // Clicking the radio button and then Next shows that Choose's path works from the buttons too;
    // the text typed before Back is still there after Next.
    w->rbInExec->click();
    w->btnNextClick();
    w->feInSet->setText("/some/file.pwd");
    w->btnBeforeClick();
    w->btnNextClick();
    EXPECT_EQ(w->feInSet->text(), "/some/file.pwd") << "the fields keep their input";
    // Moving between the start page and a task page runs no check, so no message is shown.
    EXPECT_TRUE(Shown().empty());
}

TEST_F(FileWizPages, EnterMovesAlongThePageAndEscapeCancels) {
    LogIn("kim", "pw", {A});
    auto w = Open();
    struct Case {
        QRadioButton* task;
        std::vector<QLineEdit*> chain;
    };
    // The edits of each page in the order Enter walks them.
    const Case cases[] = {{w->rbInExec, {w->feInSet, w->eInPwd}},
                          {w->rbOutExec, {w->eOutFolderSet, w->eOutPwd, w->eOutRe}},
                          {w->rbAddExec, {w->feAddSet, w->eAddPwd}}};
    for (const Case& c : cases) {
        Choose(*w, c.task);
        // Stops before the last edit, because Enter there clicks Next instead of moving the focus.
        for (std::size_t i = 0; i + 1 < c.chain.size(); ++i) {
            c.chain[i]->setFocus();
            PressKey(c.chain[i], Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), c.chain[i + 1]);
        }
        // Enter in the last edit clicks Next: the page's first check speaks.
        PressKey(c.chain.back(), Qt::Key_Return);
        // The edits are still empty, so exactly one message, the first failed check, is expected.
        EXPECT_EQ(Shown().size(), 1u);
        // Back to the start page so that the next case can choose its task.
        w->btnBeforeClick();
    }
    // Escape closes the wizard as Rejected.
    PressKey(w->rbInExec, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

TEST_F(FileWizPages, TheMultiLineLabelsComeFromTheLanguageFileAndTheLastPageClosesTheWizard) {
    // Set before LogIn and Open so that the wizard loads its texts from the English file.
    state.LanguageIniName = "English.ini";
    LogIn("kim", "pw", {A});
    auto w = Open();
    // The label's line break comes from the language file's text.
    EXPECT_EQ(w->lbStartIn->text().toStdString(),
              "Replaces your sites with those of another data file,\nfor example a backup. Your current sites are "
              "removed.");
    EXPECT_EQ(w->rbOutExec->text(), "Export a file");
    MakeFile(Temp("in.pwd"), "x", {B});
    Choose(*w, w->rbInExec);
    w->feInSet->setText(Temp("in.pwd").c_str());
    w->eInPwd->setText("x");
    // A small import is run only to reach the end page.
    NextAndRun(*w);
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    // On the end page Next and Back are hidden and Cancel becomes Close, which closes the wizard.
    EXPECT_FALSE(w->btnNext->isVisible());
    EXPECT_FALSE(w->btnBefore->isVisible());
    EXPECT_EQ(w->btnCancel->text(), "&Close");
    w->btnCancel->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(FileWizPages, NoTextIsCutOffInEitherLanguage) {
    for (const char* language : {"Korean.ini", "English.ini"}) {
        state.LanguageIniName = language;
        LogIn("kim", "pw", {A});
        auto w = Open();
        // Pages up to the merge page go through ShowPage, which also sets their title and
        // description; the later pages are only switched to.
        for (int page = 0; page < w->PageControl->count(); ++page) {
            if (page <= TFFileWiz::PageAddIndex)
                w->ShowPage(page); // with its title and description
            else
                w->PageControl->setCurrentIndex(page);
            // Lets the layouts settle so the widths and heights are measured as shown.
            QCoreApplication::processEvents();
            QList<QLabel*> labels = w->PageControl->widget(page)->findChildren<QLabel*>();
            labels.push_back(w->lbTitle);
            labels.push_back(w->lbDescription);
            for (const QLabel* label : labels) {
                // A size hint wider or taller than the label's actual size means its text is cut
                // off.
                EXPECT_LE(label->sizeHint().width(), label->width())
                    << language << " page " << page << ": " << label->text().toStdString();
                EXPECT_LE(label->sizeHint().height(), label->height())
                    << language << " page " << page << ": " << label->text().toStdString();
            }
            for (const QAbstractButton* button : w->PageControl->widget(page)->findChildren<QAbstractButton*>()) {
                if (!button->text().isEmpty()) { // not the browse icons inside the file-name edits
                    EXPECT_LE(button->sizeHint().width(), button->width())
                        << language << ": " << button->text().toStdString();
                }
            }
        }
        // The navigation buttons are checked once per language, after all pages.
        for (const QPushButton* button : {w->btnBefore, w->btnNext, w->btnCancel})
            EXPECT_LE(button->sizeHint().width(), button->width()) << language;
    }
}

TEST_F(FileWizPages, TheDuplicateAndUrlChangeDialogsShowTheirTextsWholeInEitherLanguage) {
    for (const char* language : {"Korean.ini", "English.ini"}) {
        state.LanguageIniName = language;
        // The dialogs are built directly, with an incoming record equal to the stored A, so there
        // is a duplicate at index 0 without running a merge.
        SiteTableList table = TableOf({A});
        const std::unique_ptr<RecSite> incoming = Record(A);
        int standing = scNone;
        TFFileWizDupli dupli(table, *incoming, standing, host);
        // Fills the dialog's stored-site fields from table index 0 before it is measured.
        dupli.ShowStored(0);
        dupli.show();
        TFFileWizCngName cngName(table, A.url);
        cngName.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dupli.objectName(), "FFileWizDupli");
        EXPECT_EQ(cngName.objectName(), "FFileWizCngName");
        for (const QWidget* form : {static_cast<QWidget*>(&dupli), static_cast<QWidget*>(&cngName)}) {
            for (const QLabel* label : form->findChildren<QLabel*>()) {
                EXPECT_LE(label->sizeHint().width(), label->width()) << language << ": " << label->text().toStdString();
                EXPECT_LE(label->sizeHint().height(), label->height())
                    << language << ": " << label->text().toStdString();
            }
            for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
                EXPECT_LE(button->sizeHint().width(), button->width())
                    << language << ": " << button->text().toStdString();
        }
        // The new password is shown in plain text and not marked as edited, and the old id can be
        // neither edited nor focused.
        EXPECT_FALSE(dupli.eNewPwd->isModified());
        EXPECT_EQ(dupli.eNewPwd->echoMode(), QLineEdit::Normal) << "passwords in plain text";
        EXPECT_TRUE(dupli.eOldId->isReadOnly());
        EXPECT_EQ(dupli.eOldId->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(FileWizPages, TheBrowseButtonsPutTheChosenFileOrFolderIntoTheirEdit) {
    LogIn("kim", "pw", {A});
    auto w = Open();
    // The focused radio button is not checked, so Enter has no task to follow.
    w->rbInExec->setFocus();
    PressKey(w->rbInExec, Qt::Key_Return);
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageStartIndex) << "no task chosen: Enter does nothing";
    w->rbAddExec->click();
    PressKey(w->rbAddExec, Qt::Key_Return);
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageAddIndex) << "Enter on the chosen task goes on";
    // Each browse takes the next queued answer: the first file goes to the import edit, with a
    // space in its name, and the second to the merge edit.
    host.files = {"/tmp/a b.pwd", "/tmp/c.pwd.bak"};
    host.folders = {"/tmp/out"};
    w->feInSetButtonClick();
    w->feAddSetButtonClick();
    w->btnSelFolderClick();
    EXPECT_EQ(w->feInSet->text(), "/tmp/a b.pwd");
    EXPECT_EQ(w->feAddSet->text(), "/tmp/c.pwd.bak");
    // The chosen folder gets a trailing slash.
    EXPECT_EQ(w->eOutFolderSet->text(), "/tmp/out/") << "with a trailing slash";
    // One filter string is recorded per file browse; both carry the .pwd, .bak and all-files
    // choices.
    ASSERT_EQ(host.fileFilters.size(), 2u);
    EXPECT_EQ(host.fileFilters[0].toStdString(),
              "비밀번호 데이터 파일(*.pwd);;비밀번호 데이터 백업 파일(*.bak);;모든 파일(*.*)");
    EXPECT_EQ(host.folderTitles.at(0).toStdString(), "데이터 파일을 내보낼 폴더를 선택해 주십시오.");
    // host.folders is now empty, so the folder browse returns nothing and the edit keeps its text.
    w->btnSelFolderClick(); // nothing chosen: the edit stays
    EXPECT_EQ(w->eOutFolderSet->text(), "/tmp/out/");
}

// One page's input and what its Next says.
struct Check {
    // Shown with each failure so that the failing case can be found in the table.
    const char* name;
    std::string file;               // the file-name or folder edit
    std::string password;           // the password edit (export: both)
    std::string again;              // export: the second password edit
    std::vector<std::string> shown; // the messages, in order
    int answer = 0;                 // the answer to a question, when there is one
    const char* focus;              // the edit that gets the focus, or "" when the page is left for page 4
};

class FileWizChecks : public WizardTest {
protected:
    // Each case can use a good file under "x", one whose signature is another program's, 300 junk
    // bytes that are no data file, and one held open.
    void SetUp() override {
        WizardTest::SetUp();
        LogIn("kim", "pw", {A});
        MakeFile(Temp("good.pwd"), "x", {B});
        RecFileHeader foreign = MakeFileHeader(0);
        SetFieldText(foreign.Signature, RecFileHeader::SignatureSize, "Other Program");
        MakeFile(Temp("foreign.pwd"), "x", {B}, foreign);
        WriteBytes(Temp("junk.pwd"), std::string(300, 'j'));
        // Another program holds this one.
        MakeFile(Temp("busy.pwd"), "x", {B});
        // busy_ lives as long as the fixture, so busy.pwd stays open through every case.
        ASSERT_GE(busy_.OpenFile(Temp("busy.pwd"), TFileOperation::ModeRead), 0);
    }

    TFileOperation busy_;

    // Finds an edit by the name Run gave it; the cases are written before any wizard exists, so
    // they can name edits but not point at them.
    QLineEdit* Named(TFFileWiz& w, const char* name) {
        for (QLineEdit* edit : {w.feInSet, w.eInPwd, w.eOutFolderSet, w.eOutPwd, w.eOutRe, w.feAddSet, w.eAddPwd})
            if (edit->property("testName").toString() == name)
                return edit;
        return nullptr;
    }

    // Member pointers choose the task and the edits, so one routine serves all three pages;
    // `again` is nullptr on the pages with one password edit.
    void Run(QRadioButton* TFFileWiz::*task, QLineEdit* TFFileWiz::*file, QLineEdit* TFFileWiz::*password,
             QLineEdit* TFFileWiz::*again, const Check& c) {
        auto w = Open();
        // Tags each edit with its name for Named.
        for (auto [edit, name] : {std::pair{w->feInSet, "feInSet"},
                                  {w->eInPwd, "eInPwd"},
                                  {w->eOutFolderSet, "eOutFolderSet"},
                                  {w->eOutPwd, "eOutPwd"},
                                  {w->eOutRe, "eOutRe"},
                                  {w->feAddSet, "feAddSet"},
                                  {w->eAddPwd, "eAddPwd"}})
            edit->setProperty("testName", name);
        Choose(*w, (*w).*task);
        // The task's page, on which a refused check must leave the wizard.
        const int page = w->CurrentPage();
        ((*w).*file)->setText(QString::fromStdString(c.file));
        ((*w).*password)->setText(QString::fromStdString(c.password));
        if (again != nullptr)
            ((*w).*again)->setText(QString::fromStdString(c.again));
        // An answer is queued only for cases that expect a question to be accepted.
        if (c.answer != 0)
            messages.answers = {c.answer};
        w->btnNextClick();
        EXPECT_EQ(Shown(), c.shown) << c.name;
        // An empty focus marks valid input: the wizard moves to the progress page and the
        // operation is run to the end within the case.
        if (*c.focus == '\0') {
            EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageProgressIndex) << c.name;
            w->RunOperationToEnd();
        } else {
            EXPECT_EQ(w->CurrentPage(), page) << c.name;
            EXPECT_EQ(QApplication::focusWidget(), Named(*w, c.focus)) << c.name;
        }
    }
};

TEST_F(FileWizChecks, ImportPage) {
    // A folder counts as no such file, a foreign signature counts as damage, the held file gives
    // its own message, and quotes around a good path are stripped.
    const Check cases[] = {
        {"NoFile", "", "x", "", {"FFileWiz/msgErrorInFile/16"}, 0, "feInSet"},
        {"NoSuchFile", Temp("none.pwd"), "x", "", {"FFileWiz/msgErrorInNotExist/16"}, 0, "feInSet"},
        {"AFolder", home_.Temp().Folder(), "x", "", {"FFileWiz/msgErrorInNotExist/16"}, 0, "feInSet"},
        {"NoPassword", Temp("good.pwd"), "", "", {"FFixkNvq/owcCvrucXvWeUit/59"}, 0, "eInPwd"},
        {"WrongPassword", Temp("good.pwd"), "y", "", {"FFileWiz/msgErrorInWorngPwd/16"}, 0, "eInPwd"},
        {"ForeignSignature", Temp("foreign.pwd"), "x", "", {"FFileWiz/msgErrorInDamageFile/16"}, 0, "feInSet"},
        {"NotADataFile", Temp("junk.pwd"), "x", "", {"FFileWiz/msgErrorInDamageFile/16"}, 0, "feInSet"},
        {"HeldByAnotherProgram", Temp("busy.pwd"), "x", "", {"FFileWiz/msgErrorSourceBusy/16"}, 0, "feInSet"},
        {"Quoted", "\"" + Temp("good.pwd") + "\"", "x", "", {}, 0, ""},
        {"Good", Temp("good.pwd"), "x", "", {}, 0, ""},
    };
    for (const Check& c : cases)
        Run(&TFFileWiz::rbInExec, &TFFileWiz::feInSet, &TFFileWiz::eInPwd, nullptr, c);
}

TEST_F(FileWizChecks, MergePage) {
    // Two quotes with nothing between them count as no file name at all.
    const Check cases[] = {
        {"NoFile", "", "x", "", {"FFileWiz/msgErrorAddFile/16"}, 0, "feAddSet"},
        {"OnlyQuotes", "\"\"", "x", "", {"FFileWiz/msgErrorAddFile/16"}, 0, "feAddSet"},
        {"NoSuchFile", Temp("none.pwd"), "x", "", {"FFileWiz/msgErrorAddNotExist/16"}, 0, "feAddSet"},
        {"NoPassword", Temp("good.pwd"), "", "", {"FFileWiz/msgErrorAddPwd/16"}, 0, "eAddPwd"},
        {"WrongPassword", Temp("good.pwd"), "y", "", {"FFileWiz/msgErrorAddWrongPwd/16"}, 0, "eAddPwd"},
        {"ForeignSignature", Temp("foreign.pwd"), "x", "", {"FFileWiz/msgErrorAddDamageFile/16"}, 0, "feAddSet"},
        {"HeldByAnotherProgram", Temp("busy.pwd"), "x", "", {"FFileWiz/msgErrorSourceBusy/16"}, 0, "feAddSet"},
        {"Quoted", "\"" + Temp("good.pwd") + "\"", "x", "", {}, 0, ""},
    };
    for (const Check& c : cases)
        Run(&TFFileWiz::rbAddExec, &TFFileWiz::feAddSet, &TFFileWiz::eAddPwd, nullptr, c);
}

TEST_F(FileWizChecks, ExportPage) {
    // A folder whose kim.pwd is a link to the user's backup, which does not exist yet.
    std::filesystem::create_directories(Temp("linked"));
    // The backup does not exist yet, so this link points at a missing file and must still be
    // refused.
    std::filesystem::create_symlink(state.BackupFilePath(), Temp("linked") + "/kim.pwd");
    // A folder link that leads to the data folder under another name.
    std::filesystem::create_directory_symlink(DataFolder(), Temp("datalink"));
    // The data folder with or without its trailing slash, and links to it or to the backup, are
    // all refused as the user's own file; with no answer queued the new folder is not made, and
    // with IdYes the making fails and adds a second message.
    const Check cases[] = {
        {"NoFolder", "", "a", "a", {"FFileWiz/msgErrorOutFolder/16"}, 0, "eOutFolderSet"},
        {"Mismatch", Temp("out"), "a", "b", {"FFileWiz/msgErrorOutDismatch/16"}, 0, "eOutPwd"},
        {"TheDataFolder", DataFolder(), "a", "a", {"FFileWiz/msgErrorOutOwnFile/16"}, 0, "eOutFolderSet"},
        {"TheDataFolderWithoutSlash",
         DataFolder().substr(0, DataFolder().size() - 1),
         "a",
         "a",
         {"FFileWiz/msgErrorOutOwnFile/16"},
         0,
         "eOutFolderSet"},
        {"ALinkToTheDataFolder", Temp("datalink"), "a", "a", {"FFileWiz/msgErrorOutOwnFile/16"}, 0, "eOutFolderSet"},
        {"ALinkToTheBackup", Temp("linked"), "a", "a", {"FFileWiz/msgErrorOutOwnFile/16"}, 0, "eOutFolderSet"},
        {"ANewFolderRefused", Temp("new"), "a", "a", {"FFileWiz/msgQtionOutNotExist/36"}, 0, "eOutFolderSet"},
        {"AFolderThatCannotBeMade",
         Temp("no/such/folder"),
         "a",
         "a",
         {"FFileWiz/msgQtionOutNotExist/36", "FFileWiz/msgErrorOutMakeFolder/16"},
         IdYes,
         "eOutFolderSet"},
        {"Good", home_.Temp().Folder(), "a", "a", {}, 0, ""},
    };
    for (const Check& c : cases)
        Run(&TFFileWiz::rbOutExec, &TFFileWiz::eOutFolderSet, &TFFileWiz::eOutPwd, &TFFileWiz::eOutRe, c);
    // The refused folder was never made, and the link still stands unreplaced.
    EXPECT_FALSE(std::filesystem::exists(Temp("new")));
    EXPECT_TRUE(std::filesystem::is_symlink(Temp("linked") + "/kim.pwd"));
}

} // namespace
