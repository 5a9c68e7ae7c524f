// Import: the chosen file's sites replace the user's, saved under the master password with the file's
// header, byte for byte as the command line's core path writes them; a file damaged anywhere (made here
// block by block) or a save the data file refuses changes nothing and goes back to the import page.
#include "WizardFixture.h"

#include <QSignalSpy>

namespace {

// Sites shared by the import tests; D appears only in sources and in the other program's save.
const Site A{"http://a.example/login", "ann", "s3cret", "Site A"};
const Site B{"B.EXAMPLE", "bob", "pw-b", "Domain B", true};
const Site C{"http://c.example/", "cat", "pw-c", "Site C"};
const Site D{"http://d.example/", "dan", "pw-d", "Site D"};

// Fixture whose Import opens a wizard, picks the import task, fills the file and password edits
// and runs Next to the end.
class FileWizImport : public WizardTest {
protected:
    // Runs an import of `path` with `password` from page 0.
    std::unique_ptr<TFFileWiz> Import(const std::string& path, const std::string& password) {
        auto w = Open();
        Choose(*w, w->rbInExec);
        w->feInSet->setText(QString::fromStdString(path));
        w->eInPwd->setText(QString::fromStdString(password));
        NextAndRun(*w);
        return w;
    }
};

TEST_F(FileWizImport, TheFilesSitesReplaceTheUsersAndTheFileIsSavedUnderTheMasterPassword) {
    LogIn("kim", "pw", {A, B});
    // A header of the source's own: bytes behind its signature's terminator.
    RecFileHeader header = MakeFileHeader(0);
    // Byte 200 lies behind the signature's terminator, so only a copy of the whole source header
    // carries it into the user's header, as the check on state.FileHeader expects.
    header.Signature[200] = 'Q';
    // The source is under "other", not the master password "pw", and holds C, D, B in that order,
    // which the table must keep.
    MakeFile(Temp("in.pwd"), "other", {C, D, B}, header);
    auto w = Import(Temp("in.pwd"), "other");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    EXPECT_EQ(TableSites(), (std::vector<Site>{C, D, B}));
    // The data file opens with "pw", so the import is saved under the master password and not
    // under the source's.
    EXPECT_EQ(FileSites(DataFile("kim"), "pw"), (std::vector<Site>{C, D, B}));
    EXPECT_EQ(state.FileHeader.RecordCount, 3);
    EXPECT_TRUE(HasValidSignature(state.FileHeader));
    EXPECT_EQ(state.FileHeader.Signature[200], 'Q') << "the header is the source's";
    RecFileHeader saved{};
    SiteTableList sites;
    ASSERT_EQ(ReadSiteFile(DataFile("kim"), "pw", saved, sites), TransferOk);
    // The header read back from disk equals the one in memory byte for byte, including the
    // source's byte 200 and the count of three.
    EXPECT_EQ(std::memcmp(&saved, &state.FileHeader, sizeof saved), 0);
    EXPECT_EQ(w->pbProgress->maximum(), TransferTotal(3));
    EXPECT_EQ(w->pbProgress->value(), w->pbProgress->maximum());
    EXPECT_EQ(FileSites(Temp("in.pwd"), "other"), (std::vector<Site>{C, D, B})) << "the source stays";
}

// An empty source still completes: the table and the saved file are both empty, and the bar ends
// at TransferTotal(0).
TEST_F(FileWizImport, AnEmptyFileLeavesTheUserWithNoSitesSaved) {
    LogIn("kim", "pw", {A, B});
    MakeFile(Temp("empty.pwd"), "x", {});
    auto w = Import(Temp("empty.pwd"), "x");
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    EXPECT_TRUE(TableSites().empty());
    EXPECT_TRUE(FileSites(DataFile("kim"), "pw").empty());
    EXPECT_EQ(w->pbProgress->value(), TransferTotal(0));
}

TEST_F(FileWizImport, TheBarMovesRecordByRecordAndEndsFull) {
    LogIn("kim", "pw", {});
    std::vector<Site> many;
    // Twenty distinct records give one bar step per record read and one per record saved.
    for (int i = 0; i < 20; ++i)
        many.push_back({"http://s" + std::to_string(i) + ".example/", "id", "pw", "d"});
    MakeFile(Temp("many.pwd"), "x", many);
    auto w = Open();
    Choose(*w, w->rbInExec);
    w->feInSet->setText(QString::fromStdString(Temp("many.pwd")));
    w->eInPwd->setText("x");
    // The spy records every value the bar takes, with the new value as the first argument.
    QSignalSpy moves(w->pbProgress, &QProgressBar::valueChanged);
    // btnNextClick only starts the operation; it then runs from the timer, so the state while it
    // runs can be checked.
    w->btnNextClick();
    EXPECT_TRUE(w->WorkTimer->isActive()) << "the work runs in slices on the event loop";
    EXPECT_FALSE(w->btnCancel->isEnabled());
    // reject is the Escape and close-button path; while the operation runs it must not close the
    // wizard.
    w->reject();
    EXPECT_TRUE(w->isVisible()) << "no closing while the operation runs";
    w->RunOperationToEnd();
    EXPECT_FALSE(w->WorkTimer->isActive());
    // 20 reads plus 20 saves give at least 40 changes.
    EXPECT_GE(moves.count(), 40) << "read and save, record by record";
    // Starting at -1 lets a first value of 0 pass; each value must then be strictly greater, so
    // the bar never stands still or goes back, and it ends at TransferTotal(20).
    int last = -1;
    for (const QList<QVariant>& move : moves) {
        EXPECT_GT(move.at(0).toInt(), last);
        last = move.at(0).toInt();
    }
    EXPECT_EQ(last, TransferTotal(20));
}

// Blocks of a data file as someone else may have written them.
struct Block {
    // Each block is written under its own password, so one record can be made to disagree with the
    // header's.
    std::string password;
    std::string payload;
};

// The raw stored bytes of a site's record, used as a block payload.
std::string RecordPayload(const Site& s) {
    return RecordBytes(*Record(s));
}

// Writes a header that claims `count` records under `password`, then each block exactly as given,
// so the claimed count, the blocks' passwords and their lengths can each be set to disagree.
// ASSERT failures here leave the helper early and mark the test failed.
void WriteBlocks(const std::string& path, const std::string& password, int count, const std::vector<Block>& records) {
    RecFileHeader header = MakeFileHeader(count);
    TFileOperation file;
    ASSERT_GE(file.CreateReplacement(path, false), 0);
    ASSERT_EQ(file.WriteBlock(password, &header, sizeof header), BlockOk);
    for (const Block& b : records)
        ASSERT_EQ(file.WriteBlock(b.password, b.payload.data(), static_cast<std::uint32_t>(b.payload.size())), BlockOk);
    ASSERT_TRUE(file.CommitFile());
}

TEST_F(FileWizImport, ADamagedFileChangesNothingAndGoesBackToTheImportPage) {
    struct Case {
        const char* name;
        int count;
        std::vector<Block> records;
        int cutBytes; // taken from the end of the file
    };
    // Payloads of full C and D records; cases cut or swap them to damage the file.
    const std::string c = RecordPayload(C), d = RecordPayload(D);
    // One rule broken per case: a negative count, a count far above the two records, a count one
    // above them, 100 bytes cut off the end, the second record under "y", the second record only
    // 100 bytes long, and a cutBytes of -1, which stands for cutting the file to 100 bytes, inside
    // the header.
    const Case cases[] = {
        {"CountNegative", -1, {}, 0},
        {"CountTooLarge", 1000, {{"x", c}, {"x", d}}, 0},
        {"OneRecordMissing", 3, {{"x", c}, {"x", d}}, 0},
        {"BlockPastTheEnd", 2, {{"x", c}, {"x", d}}, 100},
        {"RecordUnderAnotherPassword", 2, {{"x", c}, {"y", d}}, 0},
        {"RecordOfTheWrongLength", 2, {{"x", c}, {"x", d.substr(0, 100)}}, 0},
        {"CutInTheHeader", 2, {{"x", c}, {"x", d}}, -1},
    };
    // Each case logs in again with A and B, so each one starts from the same table and data file.
    for (const Case& k : cases) {
        LogIn("kim", "pw", {A, B});
        const std::string before = ReadBytes(DataFile("kim"));
        const RecFileHeader headerBefore = state.FileHeader;
        const std::string path = Temp(std::string(k.name) + ".pwd");
        WriteBlocks(path, "x", k.count, k.records);
        if (k.cutBytes != 0) {
            const auto size = std::filesystem::file_size(path);
            // A negative cutBytes truncates the file to 100 bytes, and a positive one removes that
            // many from the end: a 1000-byte file with cutBytes 100 becomes 900 bytes.
            std::filesystem::resize_file(path, k.cutBytes < 0 ? 100 : size - k.cutBytes);
        }
        auto w = Import(path, "x");
        // Every case gives the same damage message and the import page with all three buttons
        // enabled, and leaves the table, the data file's bytes and the header as they were.
        EXPECT_EQ(Shown(), std::vector<std::string>{"FFileWiz/msgErrorInDamageFile/16"}) << k.name;
        EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageInIndex) << k.name;
        EXPECT_TRUE(w->btnNext->isEnabled() && w->btnBefore->isEnabled() && w->btnCancel->isEnabled()) << k.name;
        EXPECT_EQ(TableSites(), (std::vector<Site>{A, B})) << k.name;
        EXPECT_EQ(ReadBytes(DataFile("kim")), before) << k.name;
        EXPECT_EQ(std::memcmp(&state.FileHeader, &headerBefore, sizeof headerBefore), 0) << k.name;
    }
}

TEST_F(FileWizImport, ARefusedSaveIsReportedAndGoesBackToTheImportPage) {
    struct Case {
        const char* name;
        bool changedByAnother; // else made read-only by its owner
        std::string message;
        std::vector<Site> tableAfter;
    };
    // A save by another program puts only D in the data file, so the refused import reloads the
    // table as D; a read-only file keeps A and B.
    const Case cases[] = {
        {"ChangedByAnotherProgram", true, "FFileWiz/msgErrorFileChanged/16", {D}},
        {"ReadOnly", false, "FFileWiz/msgErrorFileReadOnly/16", {A, B}},
    };
    for (const Case& k : cases) {
        LogIn("kim", "pw", {A, B});
        // The data file is rewritten after LogIn, so what the wizard loaded no longer matches the
        // file on disk.
        if (k.changedByAnother)
            MakeFile(DataFile("kim"), "pw", {D}); // another program's save
        else
            std::filesystem::permissions(DataFile("kim"), std::filesystem::perms::owner_read);
        // Taken after the change, so "before" is the file as the other program or the permission
        // change left it.
        const std::string before = ReadBytes(DataFile("kim"));
        MakeFile(Temp("in.pwd"), "x", {C});
        auto w = Import(Temp("in.pwd"), "x");
        EXPECT_EQ(Shown(), std::vector<std::string>{k.message}) << k.name;
        EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageInIndex) << k.name;
        EXPECT_EQ(ReadBytes(DataFile("kim")), before) << k.name;
        EXPECT_EQ(TableSites(), k.tableAfter) << k.name << ": the table shows the file as it is";
        // Write permission is restored so that the next case's LogIn and the cleanup can write the
        // file.
        std::filesystem::permissions(DataFile("kim"),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST_F(FileWizImport, TheWizardAndTheCorePathOfTheCommandLineWriteTheSameBytes) {
    LogIn("kim", "pw", {A, B});
    // The same user with the same file elsewhere, imported through the core alone.
    LoginState cli;
    // The core path needs a second login of the same user on its own copy; the test stops if the
    // helper fails.
    ASSERT_NO_FATAL_FAILURE(LogInCopyElsewhere(cli, "kim", "pw"));

    Site odd = C;
    odd.description = "\x80\xff odd bytes";
    // The odd description bytes must survive both paths unchanged.
    MakeFile(Temp("in.pwd"), "other", {odd, D});
    auto w = Import(Temp("in.pwd"), "other");
    ASSERT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);

    RecFileHeader header{};
    SiteTableList sites;
    // The core path reads the source the same way and saves its records with the source's header
    // through TTableSave into the copy.
    ASSERT_EQ(ReadSiteFile(Temp("in.pwd"), "other", header, sites), TransferOk);
    TTableSave save(cli, std::move(sites), header);
    ASSERT_TRUE(save.Run());
    // Both data files hold the same bytes, and the headers and tables match too.
    EXPECT_EQ(ReadBytes(DataFile("kim")), ReadBytes(cli.DataFilePath));
    EXPECT_EQ(std::memcmp(&state.FileHeader, &cli.FileHeader, sizeof(RecFileHeader)), 0);
    EXPECT_EQ(TableSites(), SitesOf(cli.SiteTable));
}

} // namespace
