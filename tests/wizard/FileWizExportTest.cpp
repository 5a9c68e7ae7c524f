// Export: the user's sites written as a data file named after the user in the chosen folder, under the
// export password (or the master password when none was given), byte for byte as the command line's core
// path writes them; the old file stays until the new one is complete, a new folder is the owner's alone,
// a write failure is reported, and the user's own data file and sites never change.
#include "WizardFixture.h"

#include <sys/stat.h>

namespace {

// Sites shared by the export tests; B also sets the fifth, boolean field, so the round trip covers
// a flag as well as the four texts.
const Site A{"http://a.example/login", "ann", "s3cret", "Site A"};
const Site B{"B.EXAMPLE", "bob", "pw-b", "Domain B", true};
const Site C{"http://c.example/", "cat", "pw-c", "Site C"};

// Keeps only the permission bits (mask 0777), dropping the type bits, so one comparison such as
// 0600 or 0700 works for files and folders alike; stat follows links, so a link reports its
// target's mode.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Fixture whose Export drives the wizard through the export page and whose CoreExport builds the
// reference bytes that the wizard's file must match.
class FileWizExport : public WizardTest {
protected:
    // Runs an export into `folder` from page 0; `answers` answer its questions.
    std::unique_ptr<TFFileWiz> Export(const std::string& folder, const std::string& password, const std::string& again,
                                      std::deque<int> answers = {}) {
        // A fresh wizard starts on page 0, and Choose picks the export task and moves to its page
        // before the folder and both password edits are filled.
        auto w = Open();
        Choose(*w, w->rbOutExec);
        w->eOutFolderSet->setText(QString::fromStdString(folder));
        w->eOutPwd->setText(QString::fromStdString(password));
        w->eOutRe->setText(QString::fromStdString(again));
        // The answers are queued before NextAndRun because the questions come during Next's checks
        // and the run, and each question takes the next answer in order.
        messages.answers = std::move(answers);
        NextAndRun(*w);
        // The wizard is returned, still alive, so a test can read its page, focus and progress bar
        // after the run.
        return w;
    }

    // What the command line's core path writes for the logged-in user.
    std::string CoreExport(const std::string& password) {
        // Writes the logged-in user's table through TSiteFileWriter alone: Begin with the user's
        // header and record count, one Write per record in table order, then Commit. The file goes
        // to its own temp name, so it never touches the wizard's kim.pwd.
        const std::string path = Temp("core-export.pwd");
        TSiteFileWriter writer;
        EXPECT_TRUE(writer.Begin(path, password, state.FileHeader, state.SiteTable.Count(), false));
        for (int i = 0; i < state.SiteTable.Count(); ++i)
            EXPECT_TRUE(writer.Write(state.SiteTable.At(i)));
        EXPECT_TRUE(writer.Commit());
        return ReadBytes(path);
    }
};

TEST_F(FileWizExport, TheFileOpensWithTheExportPasswordAndHoldsTheSameBytesAsTheCorePath) {
    // A copy of C whose description holds the bytes 0x80 and 0xff, which are not valid UTF-8, so
    // any text conversion on the way to the file would change them.
    Site odd = C;
    odd.description = "\x80\xff odd bytes";
    LogIn("kim", "pw", {A, B, odd});
    // Snapshot of the user's data file, compared at the end to show that the export never rewrites
    // it.
    const std::string dataBefore = ReadBytes(DataFile("kim"));
    // The passwords match and the folder exists, so no message and no question is expected.
    auto w = Export(home_.Temp().Folder(), "exp", "exp");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    // The export is named after the logged-in user: "kim" gives kim.pwd in the chosen folder.
    const std::string exported = Temp("kim.pwd");
    EXPECT_EQ(FileSites(exported, "exp"), (std::vector<Site>{A, B, odd}));
    RecFileHeader header{};
    SiteTableList none;
    // The master password "pw" must not open the export, which shows the file is really under
    // "exp" and not under the user's own password.
    EXPECT_EQ(ReadSiteFile(exported, "pw", header, none), TransferWrongPassword);
    // CoreExport runs after the wizard with the same password, header and table, so equal bytes
    // mean the wizard writes nothing of its own.
    EXPECT_EQ(ReadBytes(exported), CoreExport("exp"));
    EXPECT_EQ(ModeOf(exported), 0600u);
    EXPECT_EQ(ReadBytes(DataFile("kim")), dataBefore);
    EXPECT_EQ(TableSites(), (std::vector<Site>{A, B, odd}));
    // Both the range and the final value are TransferTotal(3) for three records, so the bar ends
    // full.
    EXPECT_EQ(w->pbProgress->maximum(), TransferTotal(3));
    EXPECT_EQ(w->pbProgress->value(), TransferTotal(3));
}

// With both password edits empty, one message is shown and the export still reaches the end page;
// the file then opens with the master password "pw".
TEST_F(FileWizExport, EmptyPasswordsExportUnderTheMasterPasswordAfterOneMessage) {
    LogIn("kim", "pw", {A});
    auto w = Export(home_.Temp().Folder(), "", "");
    EXPECT_EQ(Shown(), std::vector<std::string>{"FFileWiz/msgInfoOutNopwd/64"});
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    EXPECT_EQ(FileSites(Temp("kim.pwd"), "pw"), std::vector<Site>{A});
}

TEST_F(FileWizExport, ASecondExportAsksBeforeItReplacesTheFirst) {
    LogIn("kim", "pw", {A});
    // The first export, under "one", leaves a kim.pwd for the second export to replace.
    Export(home_.Temp().Folder(), "one", "one");
    const std::string first = ReadBytes(Temp("kim.pwd"));
    // Appending B to the in-memory table makes the second export differ from the first, so a
    // replacement would show in the bytes.
    state.SiteTable.Append(Record(B));

    // IdNo answers the overwrite question.
    auto w = Export(home_.Temp().Folder(), "two", "two", {IdNo});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("kim.pwd"), std::string::npos) << "names the user's file";
    EXPECT_EQ(Shown(), std::vector<std::string>{"FFileWiz/msgQtionOutOverwrite/36"});
    // Refusing returns to the export page with the focus in the folder edit, and the first file
    // keeps its bytes.
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageOutIndex);
    EXPECT_EQ(QApplication::focusWidget(), w->eOutFolderSet);
    EXPECT_EQ(ReadBytes(Temp("kim.pwd")), first) << "No leaves the first file";

    // A new wizard answered IdYes replaces the file, which then holds A and B under "two".
    w = Export(home_.Temp().Folder(), "two", "two", {IdYes});
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    EXPECT_EQ(FileSites(Temp("kim.pwd"), "two"), (std::vector<Site>{A, B}));
}

TEST_F(FileWizExport, ANewFolderIsMadeForTheOwnerAlone) {
    LogIn("kim", "pw", {A});
    // Temp("fresh") does not exist yet; the IdYes answers the question about making it.
    const std::string folder = Temp("fresh");
    auto w = Export(folder, "e", "e", {IdYes});
    EXPECT_EQ(Shown(), std::vector<std::string>{"FFileWiz/msgQtionOutNotExist/36"});
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    // The new folder is the owner's alone (0700) and the file in it is owner read/write only
    // (0600).
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder + "/kim.pwd"), 0600u);
    EXPECT_EQ(FileSites(folder + "/kim.pwd", "e"), std::vector<Site>{A});
}

TEST_F(FileWizExport, AWriteFailureIsReportedAndTheOldTargetStays) {
    LogIn("kim", "pw", {A});
    // Something that is no file stands where the export goes.
    std::filesystem::create_directories(Temp("kim.pwd"));
    // A folder named kim.pwd counts as an existing target, so the overwrite question comes first;
    // IdYes accepts it, and the write then fails with a second, error message.
    auto w = Export(home_.Temp().Folder(), "e", "e", {IdYes});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"FFileWiz/msgQtionOutOverwrite/36", "FFileWiz/msgErrorOutWrite/16"}));
    // The wizard stays on the export page with Next enabled, so the user can change the folder and
    // try again.
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageOutIndex);
    EXPECT_TRUE(w->btnNext->isEnabled());
    EXPECT_TRUE(std::filesystem::is_directory(Temp("kim.pwd")));
    // Only config, home and the folder kim.pwd remain in the temp folder, so the failed write
    // leaves no partial or temporary file.
    EXPECT_EQ(FileNames(home_.Temp().Path()), (std::vector<std::string>{"config", "home", "kim.pwd"}))
        << "nothing left behind";
}

TEST_F(FileWizExport, TheUsersOwnDataFileAndBackupAreNeverTheTarget) {
    LogIn("kim", "pw", {A, B}, true);
    // The backup must exist before its path can be linked to and compared.
    ASSERT_TRUE(TDataOperation(state).MakeBackup());
    const std::string data = ReadBytes(DataFile("kim"));
    const std::string backup = ReadBytes(state.BackupFilePath());
    std::filesystem::create_directories(Temp("linked"));
    // A link named kim.pwd in another folder points at the backup, so that target resolves to the
    // user's own backup even though its folder differs.
    std::filesystem::create_symlink(state.BackupFilePath(), Temp("linked") + "/kim.pwd");
    // Both the data folder and the linked folder are refused with the own-file error alone; the
    // two queued IdYes answers would accept an overwrite, but no question is asked.
    for (const std::string& folder : {DataFolder(), Temp("linked")}) {
        auto w = Export(folder, "e", "e", {IdYes, IdYes});
        EXPECT_EQ(Shown(), std::vector<std::string>{"FFileWiz/msgErrorOutOwnFile/16"}) << folder;
        EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageOutIndex) << folder;
    }
    // After both attempts the data file and the backup keep their bytes.
    EXPECT_EQ(ReadBytes(DataFile("kim")), data);
    EXPECT_EQ(ReadBytes(state.BackupFilePath()), backup);
}

} // namespace
