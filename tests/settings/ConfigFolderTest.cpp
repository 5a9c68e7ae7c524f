// The data file's folder in the settings dialog: OK moves the file to the chosen folder, never over a
// file that is there, and later saves go where the file is.
#include "ConfigFixture.h"
#include "ShmDir.h"

#include <QLineEdit>

namespace {

// Fixture with kim logged in and backups switched on, so each test starts with kim.pwd and
// kim.pwd.bak in UserData(); the helpers drive the dialog's folder change and read back what was
// stored.
class ConfigFolder : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        LogIn("kim", "pw", [](RecConfig& c) { c.CreateBackup = true; });
        // The backup must exist up front so that the later checks that it stays in the old folder
        // test something.
        ASSERT_TRUE(std::filesystem::exists(UserData() + "kim.pwd.bak"));
    }

    // Chooses the folder in the dialog and presses OK.
    void ChooseAndConfirm(const std::string& folder) {
        auto dialog = Open();
        // host.folders queues the answer the folder chooser will give, so it has to be pushed
        // before btnOpenFolderClick; with nothing queued the chooser acts as cancelled.
        host.folders.push_back(folder);
        dialog->btnOpenFolderClick();
        dialog->btnOkayClick();
        // Accepted is expected even when the move is refused, because the other settings are still
        // stored.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }

    // Adds a site and saves, as the site editor does.
    bool AddSiteAndSave(const std::string& url) {
        std::unique_ptr<RecSite> site = NewSite();
        site->setUrl(url);
        state.SiteTable.Append(std::move(site));
        SaveReport report;
        // The save goes to state.DataFilePath, so its result shows where saves land after OK.
        const bool saved = TDataOperation(state).SaveData(&report);
        EXPECT_EQ(report.result, FileOk);
        return saved;
    }

    std::vector<std::string> StoredUrls(const std::string& path) {
        RecFileHeader header{};
        SiteTableList sites;
        // Read back with kim's password; a load failure is recorded, and the URLs of whatever was
        // read are still returned.
        EXPECT_EQ(ReadDataFile(path, "pw", header, sites).result, LoadOk);
        std::vector<std::string> urls;
        for (int i = 0; i < sites.Count(); ++i)
            urls.push_back(sites.At(i).url());
        return urls;
    }
};

TEST_F(ConfigFolder, TheFolderTheFileIsInAlreadyChangesNothing) {
    const std::string file = ReadBytes(UserData() + "kim.pwd");
    // The folder is given both with and without its trailing "/". UserData() ends in "/", since
    // files are named UserData() + "kim.pwd", so substr drops that last character. For example,
    // "/h/data/" and "/h/data" must both count as the folder the file is already in.
    for (const std::string& same : {UserData(), UserData().substr(0, UserData().size() - 1)}) {
        ChooseAndConfirm(same);
        EXPECT_EQ(Shown(), std::vector<std::string>{"FConfig/msgInfoSuccess/64"});
        EXPECT_EQ(state.DataFilePath, UserData() + "kim.pwd");
        // Success is reported and the bytes are unchanged, so the file was not copied onto itself.
        EXPECT_EQ(ReadBytes(UserData() + "kim.pwd"), file);
    }
}

TEST_F(ConfigFolder, AFolderHoldingAFileOfThatNameIsRefusedAndTheOldFolderStays) {
    TempDir other;
    // A different file of the same name waits in the target and must not be overwritten.
    WriteBytes(other.File("kim.pwd"), "another kim's file");
    ChooseAndConfirm(other.Path().string());
    EXPECT_EQ(Shown(), std::vector<std::string>{"FConfig/msgErrorFailToCngFolder/16"});
    EXPECT_EQ(state.DataFilePath, UserData() + "kim.pwd");
    EXPECT_EQ(state.Config.SaveFolder, UserData());
    EXPECT_EQ(StoredConfig("kim").SaveFolder, UserData());
    EXPECT_EQ(ReadBytes(other.File("kim.pwd")), "another kim's file");
    // The other settings were stored, and the sites are still saved where they are.
    EXPECT_EQ(host.status.size(), 1u);
    // Saves still go to the old path: the existing site plus the new one, with the other folder's
    // file untouched.
    EXPECT_TRUE(AddSiteAndSave("http://later.example/"));
    EXPECT_EQ(StoredUrls(UserData() + "kim.pwd"),
              (std::vector<std::string>{"http://mail.example/login", "http://later.example/"}));
    EXPECT_EQ(ReadBytes(other.File("kim.pwd")), "another kim's file");
}

TEST_F(ConfigFolder, WhenTheSettingsCannotBeSavedTheFileGoesBackWhereTheSettingsSayItIs) {
    TempDir other;
    auto dialog = Open();
    host.folders.push_back(other.Path().string());
    dialog->btnOpenFolderClick();
    // Removing the settings file after the folder is chosen makes storing the settings fail at OK.
    std::filesystem::remove(Home() + "Vorkey.ini");
    dialog->btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"TConfig/msgErrorFailToLoad/16"});
    EXPECT_EQ(state.DataFilePath, UserData() + "kim.pwd");
    EXPECT_EQ(state.Config.SaveFolder, UserData());
    // The new folder is empty and the data path is the old one, so later saves find the file where
    // the settings say it is.
    EXPECT_TRUE(FileNames(other.Path()).empty());
    EXPECT_TRUE(AddSiteAndSave("http://later.example/"));
    EXPECT_EQ(StoredUrls(UserData() + "kim.pwd"),
              (std::vector<std::string>{"http://mail.example/login", "http://later.example/"}));
}

TEST_F(ConfigFolder, AfterALogOutUnderThatFailureOnlyTheFileGoesBack) {
    MakeUser("lee", "pw-lee");
    TempDir other;
    auto dialog = Open();
    host.folders.push_back(other.Path().string());
    dialog->btnOpenFolderClick();
    // The settings bytes are kept so the callback can restore the file before another user logs
    // in.
    const std::string settings = ReadBytes(Home() + "Vorkey.ini");
    std::filesystem::remove(Home() + "Vorkey.ini");
    // whileUp runs while the failure message is shown: the settings are restored, the dialog is
    // closed and lee logs in.
    messages.whileUp = [&] {
        WriteBytes(Home() + "Vorkey.ini", settings);
        host.CloseConfigDialog();
        SwitchUser("lee", "pw-lee");
    };
    dialog->btnOkayClick();
    // The dialog closed under OK ends Rejected. Kim's file is back, the other folder is empty, and
    // lee keeps lee's path and folder with no status line.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(std::filesystem::exists(UserData() + "kim.pwd"));
    EXPECT_TRUE(FileNames(other.Path()).empty());
    EXPECT_EQ(state.DataFilePath, UserData() + "lee.pwd");
    EXPECT_EQ(state.Config.SaveFolder, UserData());
    EXPECT_TRUE(host.status.empty());
}

// A folder on this file system, or on the shared-memory one.
struct FolderCase {
    const char* name;
    bool acrossFileSystems;
};

// Lets googletest print a case by its name.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the move into a folder on the same file system, and into one under /dev/shm where the move
// has to cross file systems.
class ConfigFolderMove : public ConfigFolder, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ConfigFolderMove, TheFileMovesAndLaterSavesGoToTheNewFolder) {
    TempDir local;
    ShmDir shm;
    std::string folder = local.Folder();
    if (GetParam().acrossFileSystems) {
        // Skipped rather than failed when /dev/shm is not a second file system.
        if (!shm.OtherFileSystemThan(UserData()))
            GTEST_SKIP() << "no second file system at /dev/shm";
        folder = shm.Folder();
    }
    const std::string file = ReadBytes(UserData() + "kim.pwd");
    // Kept to check that the move neither moves nor rewrites the old backup.
    const std::string backup = ReadBytes(UserData() + "kim.pwd.bak");

    ChooseAndConfirm(folder);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FConfig/msgInfoSuccess/64"});
    EXPECT_EQ(state.DataFilePath, folder + "kim.pwd");
    EXPECT_EQ(state.Config.SaveFolder, folder);
    EXPECT_EQ(StoredConfig("kim").SaveFolder, folder);
    // The file left the old folder and arrived byte for byte.
    EXPECT_FALSE(std::filesystem::exists(UserData() + "kim.pwd"));
    EXPECT_EQ(ReadBytes(folder + "kim.pwd"), file);
    // The backup stays where it was.
    EXPECT_EQ(ReadBytes(UserData() + "kim.pwd.bak"), backup);

    // The next save is the moved file's: it succeeds, in the new folder, with its backup there.
    EXPECT_TRUE(AddSiteAndSave("http://later.example/"));
    const std::vector<std::string> both{"http://mail.example/login", "http://later.example/"};
    EXPECT_EQ(StoredUrls(folder + "kim.pwd"), both);
    // The next save writes its backup beside the moved file, holding the same two sites, while the
    // old backup stays as it was.
    EXPECT_EQ(StoredUrls(folder + "kim.pwd.bak"), both);
    EXPECT_EQ(ReadBytes(UserData() + "kim.pwd.bak"), backup);
    EXPECT_FALSE(std::filesystem::exists(UserData() + "kim.pwd"));
}

// The third argument names each instance after its case, such as AcrossFileSystems.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigFolderMove,
                         ::testing::Values(FolderCase{"OneFileSystem", false}, FolderCase{"AcrossFileSystems", true}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigFolder, AFileAnotherProgramChangedMovesButIsNotOverwrittenByTheNextSave) {
    TempDir other;
    auto dialog = Open();
    host.folders.push_back(other.Path().string());
    dialog->btnOpenFolderClick();
    // Another program rewrites the data file while the dialog is open.
    {
        SiteTableList sites;
        std::unique_ptr<RecSite> site = NewSite();
        site->setUrl("http://theirs.example/");
        sites.Append(std::move(site));
        RecFileHeader header = MakeFileHeader(0);
        // The file is rewritten with kim's password between choosing the folder and OK, so it
        // stays readable as kim's.
        ASSERT_TRUE(WriteDataFile(state.DataFilePath, "pw", sites, header, true));
    }
    // OK still moves the changed file to the new folder.
    dialog->btnOkayClick();
    EXPECT_EQ(state.DataFilePath, other.File("kim.pwd"));
    std::unique_ptr<RecSite> site = NewSite();
    site->setUrl("http://mine.example/");
    state.SiteTable.Append(std::move(site));
    SaveReport report;
    // The save sees that the file changed since it was loaded and refuses with FileChanged, so
    // only the other program's site remains.
    EXPECT_FALSE(TDataOperation(state).SaveData(&report));
    EXPECT_EQ(report.result, FileChanged);
    EXPECT_EQ(StoredUrls(other.File("kim.pwd")), std::vector<std::string>{"http://theirs.example/"});
}

} // namespace
