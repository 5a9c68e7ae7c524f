// A save replaces the data file only while it is still the file its login read: another program's
// change is never overwritten; a busy, read-only, linked or foreign-owned file is handled as such.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "uDataOperation.h"
#include "uFileOperation.h"

namespace {

constexpr const char* Password = "master";

// A site with only its address set; these tests tell sites apart by address alone.
std::unique_ptr<RecSite> Site(std::string_view url) {
    auto site = NewSite();
    site->setUrl(url);
    return site;
}

// Answers the addresses in table order, for comparing a file's sites with a list.
std::vector<std::string> Urls(const SiteTableList& sites) {
    std::vector<std::string> urls;
    for (int i = 0; i < sites.Count(); ++i)
        urls.push_back(sites.At(i).url());
    return urls;
}

// A stat failure becomes a failed expectation that names the path, and the zeroed struct is
// returned.
struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class SaveGuardTest : public ::testing::Test {
protected:
    // Every test starts from a file holding the single site FIRST.COM, written without any login.
    void SetUp() override { WriteFirstFile(); }
    // The data file with one site.
    void WriteFirstFile() {
        SiteTableList sites;
        sites.Append(Site("FIRST.COM"));
        RecFileHeader header = MakeFileHeader(0);
        // WriteDataFile writes the path directly with a fresh header and uses no LoginState, so no
        // login has read this file yet.
        ASSERT_TRUE(WriteDataFile(path, Password, sites, header, false));
    }
    // A login that reads the data file, as the program and the command line do.
    void LogIn(LoginState& state) {
        state.UserInfo = {Password, "alice"};
        state.Config.SaveFolder = dir.Folder();
        state.Config.CreateBackup = false;
        state.DataFilePath = path;
        // Loading this path with LoadData is what lets a later SaveData of this state through, as
        // long as the file on disk is still the one read.
        ASSERT_TRUE(TDataOperation(state).LoadData(path, Password, state.FileHeader));
    }
    // A login that reads the data file and keeps it locked until its save, as the command line does.
    void LogInHolding(LoginState& state, TFileOperation& held) {
        state.UserInfo = {Password, "alice"};
        state.Config.CreateBackup = false;
        state.DataFilePath = path;
        // The identity of the file read goes into the state, and held keeps the file open and
        // locked until it is passed to SaveData.
        ASSERT_EQ(
            ReadDataFile(path, Password, state.FileHeader, state.SiteTable, &state.DataFileIdentity, &held).result,
            LoadOk);
    }
    // Reads the file fresh into a table of its own, independent of any login.
    std::vector<std::string> FileUrls(std::string_view password = Password) {
        RecFileHeader header{};
        SiteTableList sites;
        EXPECT_EQ(ReadDataFile(path, password, header, sites).result, LoadOk);
        return Urls(sites);
    }

    TempDir dir;
    // Members are initialised in declaration order, so dir exists before path is built from it.
    std::string path = dir.File("alice.pwd");
};

TEST_F(SaveGuardTest, ASaveRefusesAFileAnotherProgramChangedSinceTheRead) {
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"another login saved a site",
         [this] {
             LoginState other;
             LogIn(other);
             other.SiteTable.Append(Site("OTHER.COM"));
             ASSERT_TRUE(TDataOperation(other).SaveData());
         }},
        {"the bytes were rewritten in place",
         [this] {
             LoginState other;
             LogIn(other);
             other.SiteTable.Append(Site("OTHER.COM"));
             const std::string copy = dir.File("copy.pwd");
             RecFileHeader header = MakeFileHeader(0);
             ASSERT_TRUE(WriteDataFile(copy, Password, other.SiteTable, header, false));
             WriteBytes(path, ReadBytes(copy)); // same file, other contents
             std::filesystem::remove(copy);
         }},
        {"bytes were added behind the last block", [this] { WriteBytes(path, ReadBytes(path) + "tail"); }},
    };
    for (const auto& c : changes) {
        // Each case starts from a fresh first file, so the previous case's change does not carry
        // over.
        WriteFirstFile();
        LoginState mine;
        LogIn(mine);
        c.change();
        const std::string theirs = ReadBytes(path);

        mine.SiteTable.Append(Site("MINE.COM"));
        SaveReport report;
        // Each case must give FileChanged, leave the other program's bytes untouched and leave no
        // temporary in the folder.
        EXPECT_FALSE(TDataOperation(mine).SaveData(&report)) << c.what;
        EXPECT_EQ(report.result, FileChanged) << c.what;
        EXPECT_EQ(ReadBytes(path), theirs) << c.what << ": the other program's file stays";
        EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"alice.pwd"}) << c.what;
    }
}

TEST_F(SaveGuardTest, EachSaveRecordsTheFileItWroteSoTheNextSaveWorks) {
    LoginState mine, stale;
    LogIn(mine);
    LogIn(stale);
    mine.SiteTable.Append(Site("A.COM"));
    // The second save of mine works only because the first one recorded the file it wrote.
    ASSERT_TRUE(TDataOperation(mine).SaveData());
    mine.SiteTable.Append(Site("B.COM"));
    ASSERT_TRUE(TDataOperation(mine).SaveData()) << "the second save of one login";
    EXPECT_EQ(FileUrls(), (std::vector<std::string>{"FIRST.COM", "A.COM", "B.COM"}));

    // Clearing the table does not help: the refusal depends on which file the state read, not on
    // what it would write.
    stale.SiteTable.Clear();
    SaveReport report;
    EXPECT_FALSE(TDataOperation(stale).SaveData(&report)) << "a login that read before those saves";
    EXPECT_EQ(report.result, FileChanged);

    // Reading again makes the stale login current.
    LogIn(stale);
    ASSERT_EQ(stale.SiteTable.Count(), 3);
    // Removes FIRST.COM.
    stale.SiteTable.Delete(0);
    EXPECT_TRUE(TDataOperation(stale).SaveData());
    EXPECT_EQ(FileUrls(), (std::vector<std::string>{"A.COM", "B.COM"}));
}

TEST_F(SaveGuardTest, ALoginThatNeverReadTheFileCannotSaveOverIt) {
    LoginState blind;
    blind.UserInfo = {Password, "alice"};
    blind.Config.CreateBackup = false;
    // This state has a path and a site but has never loaded anything.
    blind.DataFilePath = path;
    blind.SiteTable.Append(Site("BLIND.COM"));
    const std::string before = ReadBytes(path);
    SaveReport report;
    EXPECT_FALSE(TDataOperation(blind).SaveData(&report));
    EXPECT_EQ(report.result, FileChanged);
    EXPECT_EQ(ReadBytes(path), before);

    // Reading another file does not count as reading its own.
    const std::string other = dir.File("other.pwd");
    // The copy has the same bytes, yet loading it does not allow saving over path: the check is
    // tied to the file that was read, not only to its contents.
    std::filesystem::copy_file(path, other);
    RecFileHeader header{};
    ASSERT_TRUE(TDataOperation(blind).LoadData(other, Password, header));
    EXPECT_FALSE(TDataOperation(blind).SaveData(&report));
    EXPECT_EQ(report.result, FileChanged);
}

TEST_F(SaveGuardTest, AFileHeldFromItsReadToItsSaveLetsNoOtherProgramIn) {
    LoginState mine;
    TFileOperation held;
    LogInHolding(mine, held);

    // Meanwhile every other reader and writer finds the file busy.
    LoginState other;
    // A second login of the same user, pointing at the same path.
    other.UserInfo = mine.UserInfo;
    other.Config.CreateBackup = false;
    other.DataFilePath = path;
    RecFileHeader header{};
    // While held keeps the file, reading is refused as busy.
    EXPECT_EQ(ReadDataFile(path, Password, header, other.SiteTable).result, LoadBusy);
    // Even with mine's identity copied in, this save is refused as busy rather than as changed.
    other.DataFileIdentity = mine.DataFileIdentity;
    SaveReport report;
    EXPECT_FALSE(TDataOperation(other).SaveData(&report));
    EXPECT_EQ(report.result, FileBusy);

    mine.SiteTable.Append(Site("MINE.COM"));
    // Passing held lets this save through, and the open below shows the file is released
    // afterwards.
    ASSERT_TRUE(TDataOperation(mine).SaveData(&report, &held));
    EXPECT_EQ(FileUrls(), (std::vector<std::string>{"FIRST.COM", "MINE.COM"}));
    TFileOperation after;
    EXPECT_GE(after.OpenFile(path, TFileOperation::ModeRead), 0) << "the save let the file go";
}

TEST_F(SaveGuardTest, AHeldFileReplacedByAProgramThatIgnoresTheLockIsNotOverwritten) {
    LoginState mine;
    TFileOperation held;
    LogInHolding(mine, held);
    // An editor's save: a new file renamed over the path, without asking for the lock.
    SiteTableList theirs;
    theirs.Append(Site("EDITOR.COM"));
    RecFileHeader header = MakeFileHeader(0);
    ASSERT_TRUE(WriteDataFile(dir.File("editor.tmp"), Password, theirs, header, false));
    // rename swaps the directory entry while held still has the old file open, so the lock on the
    // old file does not stop it.
    ASSERT_EQ(::rename(dir.File("editor.tmp").c_str(), path.c_str()), 0);

    SaveReport report;
    // The save sees that the path now names another file, refuses, and keeps the editor's site.
    EXPECT_FALSE(TDataOperation(mine).SaveData(&report, &held));
    EXPECT_EQ(report.result, FileChanged);
    EXPECT_EQ(FileUrls(), std::vector<std::string>{"EDITOR.COM"});
}

TEST_F(SaveGuardTest, ABusyFileIsReportedAsBusyNeverAsAWrongPassword) {
    LoginState mine;
    LogIn(mine);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A plain flock on a separately opened descriptor is enough to make both the read and the save
    // report busy.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    RecFileHeader header{};
    SiteTableList sites;
    const LoadReport read = ReadDataFile(path, Password, header, sites);
    SaveReport report;
    const bool saved = TDataOperation(mine).SaveData(&report);
    ::close(fd);

    EXPECT_EQ(read.result, LoadBusy);
    EXPECT_FALSE(saved);
    EXPECT_EQ(report.result, FileBusy);
    // With the lock released, a wrong password is told apart from a busy file.
    EXPECT_EQ(ReadDataFile(path, "wrong", header, sites).result, LoadWrongPassword);
    const LoadReport missing = ReadDataFile(dir.File("missing.pwd"), Password, header, sites);
    EXPECT_EQ(missing.result, LoadCantOpen);
    // For a file that cannot be opened, the report keeps errno, here ENOENT.
    EXPECT_EQ(missing.error, ENOENT);
}

TEST_F(SaveGuardTest, AReadOnlyFileIsNotRewritten) {
    LoginState mine;
    LogIn(mine);
    // After the read, the file becomes readable by its owner only.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    const std::string before = ReadBytes(path);
    mine.SiteTable.Append(Site("MINE.COM"));
    SaveReport report;
    EXPECT_FALSE(TDataOperation(mine).SaveData(&report)) << "also for root, who could write it";
    EXPECT_EQ(report.result, FileReadOnly);
    EXPECT_EQ(ReadBytes(path), before);
    // The refused save also leaves the mode as it was.
    EXPECT_EQ(Stat(path).st_mode & 07777, 0400u);
    EXPECT_FALSE(TDataOperation(mine).CreateDataFile()) << "nor replaced by a new, empty one";
    EXPECT_EQ(ReadBytes(path), before);

    // Changing the mode back does not count as a change of the file: the same login's save then
    // succeeds.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(TDataOperation(mine).SaveData());
}

TEST_F(SaveGuardTest, SavingThroughASymbolicLinkReplacesItsTarget) {
    // The data file lives elsewhere; the data folder holds a link to it.
    TempDir elsewhere;
    const std::string real = elsewhere.File("real.pwd");
    ASSERT_EQ(::rename(path.c_str(), real.c_str()), 0);
    // path becomes a link to the moved file.
    ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);

    LoginState mine;
    LogIn(mine);
    mine.SiteTable.Append(Site("MINE.COM"));
    ASSERT_TRUE(TDataOperation(mine).SaveData());
    mine.SiteTable.Append(Site("AGAIN.COM"));
    ASSERT_TRUE(TDataOperation(mine).SaveData()) << "the identity is the target's";

    struct stat link {};
    ASSERT_EQ(::lstat(path.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays a link";
    EXPECT_EQ(FileUrls(), (std::vector<std::string>{"FIRST.COM", "MINE.COM", "AGAIN.COM"}));
    // Neither folder keeps a temporary; the new contents sit under the target's own name.
    EXPECT_EQ(FileNames(elsewhere.Path()), std::vector<std::string>{"real.pwd"});
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"alice.pwd"});

    // The same for the small files written whole (settings, registry, backups).
    const std::string target = elsewhere.File("settings");
    WriteBytes(target, "old");
    ASSERT_EQ(::symlink(target.c_str(), dir.File("settings").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(dir.File("settings"), "new"));
    ASSERT_EQ(::lstat(dir.File("settings").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadBytes(target), "new");
}

TEST_F(SaveGuardTest, ASaveByRootKeepsTheFilesOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the file to another account";
    // Ids other than root's, which the test process runs as.
    constexpr uid_t Owner = 54321;
    constexpr gid_t Group = 54322;
    ASSERT_EQ(::chown(path.c_str(), Owner, Group), 0);
    LoginState mine;
    LogIn(mine);
    mine.SiteTable.Append(Site("MINE.COM"));
    // The owner and group set above survive the save, with mode 0600.
    ASSERT_TRUE(TDataOperation(mine).SaveData());
    const struct stat st = Stat(path);
    EXPECT_EQ(st.st_uid, Owner);
    EXPECT_EQ(st.st_gid, Group);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string settings = dir.File("settings");
    WriteBytes(settings, "old");
    ASSERT_EQ(::chown(settings.c_str(), Owner, Group), 0);
    // WriteFileAtomic keeps the owner the same way.
    ASSERT_TRUE(WriteFileAtomic(settings, "new"));
    EXPECT_EQ(Stat(settings).st_uid, Owner);
}

TEST_F(SaveGuardTest, ASaveThatCannotKeepTheOwnerIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a save as another account";
    // Root's file in a folder everyone may write: another account can read it, and could replace it,
    // but not give the replacement to root.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::string before = ReadBytes(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is set first: once setuid gives up root, setgid would no longer be allowed.
        if (::setgid(54322) != 0 || ::setuid(54321) != 0)
            ::_exit(100);
        LoginState other;
        other.UserInfo = {Password, "alice"};
        other.Config.CreateBackup = false;
        other.DataFilePath = path;
        if (!TDataOperation(other).LoadData(path, Password, other.FileHeader))
            ::_exit(101);
        other.SiteTable.Append(Site("OTHER.COM"));
        SaveReport report;
        const bool saved = TDataOperation(other).SaveData(&report);
        ::_exit(saved ? 102 : report.result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's exit status carries report.result, which must be FileOwnerLost.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), FileOwnerLost);
    // The file is untouched, still root's, and no temporary is left in the folder.
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Stat(path).st_uid, 0u);
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"alice.pwd"});
}

} // namespace
