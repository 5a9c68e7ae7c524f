// create, check, passwd; how every command meets a wrong password, a foreign or a damaged file; --backup.
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "CliTestSupport.h"

namespace {

const std::vector<SiteSpec> TwoSites = {
    {"http://www.example.com/login.html", "alice", "pw1", "Example", false},
    {"EXAMPLE.ORG", "bob", "pw2", "Org", true},
};

class CliFileTest : public CliTest {
protected:
    // A file whose header decodes with the password but carries another signature.
    void MakeForeignFile(const std::string& path, const std::string& password) {
        RecFileHeader header = MakeFileHeader(0);
        SetFieldText(header.Signature, sizeof header.Signature, "Brenmar Vorkey "); // a trailing blank
        SiteTableList none;
        ASSERT_TRUE(WriteDataFile(path, password, none, header, false));
    }
    // A file of two records of which the second is coded with another password.
    void MakeFileWithForeignRecord(const std::string& path) {
        TFileOperation file;
        ASSERT_GE(file.CreateReplacement(path, false), 0);
        RecFileHeader header = MakeFileHeader(2);
        ASSERT_EQ(file.WriteBlock("pw", &header, sizeof header), BlockOk);
        auto a = MakeSite(TwoSites[0]);
        auto b = MakeSite(TwoSites[1]);
        ASSERT_EQ(file.WriteBlock("pw", a.get(), sizeof(RecSite)), BlockOk);
        ASSERT_EQ(file.WriteBlock("other", b.get(), sizeof(RecSite)), BlockOk);
        ASSERT_TRUE(file.CommitFile());
    }
    void CutFile(const std::string& path, std::uintmax_t size) { std::filesystem::resize_file(path, size); }
};

TEST_F(CliFileTest, CreateWritesAnEmptyFileOwnerOnly) {
    const std::string path = Path("alice.pwd");
    const CliRun run = Run({"create", path}, "secret\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_FALSE(Exists(path + ".bak"));

    // the same bytes as the core writes for a header-only file with this password
    MakeFile(Path("core.pwd"), "secret", {});
    EXPECT_EQ(Bytes(path), Bytes(Path("core.pwd")));
    EXPECT_EQ(Run({"check", path}, "secret\n").status, 0);
}

TEST_F(CliFileTest, CreateRefusesWhatWouldLoseDataOrIsNoPassword) {
    const std::string path = Path("alice.pwd");
    MakeFile(path, "pw", TwoSites);
    const std::string before = Bytes(path);

    CliRun run = Run({"create", path}, "new\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(path), before);

    const struct {
        std::string input;
        bool interactive;
        std::string message;
    } refused[] = {
        {"\n", false, "the new master password is empty"},
        {"", false, "standard input has no line for the new master password"},
        {"one\ntwo\n", true, "the two new master passwords differ"},
        {"\n\n", true, "the new master password is empty"},
    };
    for (const auto& r : refused) {
        const std::string fresh = Path("fresh.pwd");
        run = Run({"create", fresh}, r.input, r.interactive);
        EXPECT_EQ(run.status, 1) << r.input;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(fresh));
    }

    run = Run({"create", Path("no-such-folder/alice.pwd")}, "pw\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("could not be created"), std::string::npos) << run.err;
}

TEST_F(CliFileTest, CreateAtATerminalAsksTwiceWithoutEcho) {
    const std::string path = Path("alice.pwd");
    const CliRun run = Run({"create", path}, "secret\nsecret\n", true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "New master password: \nRepeat the master password: \n");
    EXPECT_EQ(run.err.find("secret"), std::string::npos);
    EXPECT_EQ(Run({"check", path}, "secret\n").status, 0);
}

TEST_F(CliFileTest, CheckAnswersByKindOfProblem) {
    const std::string good = Path("good.pwd");
    MakeFile(good, "pw", TwoSites);
    const std::string foreign = Path("foreign.pwd");
    MakeForeignFile(foreign, "pw");
    const std::string cutHeader = Path("cut-header.pwd");
    std::filesystem::copy_file(good, cutHeader);
    CutFile(cutHeader, 10);
    const std::string cutRecord = Path("cut-record.pwd");
    std::filesystem::copy_file(good, cutRecord);
    CutFile(cutRecord, std::filesystem::file_size(good) - 5);
    const std::string empty = Path("empty.pwd");
    std::ofstream(empty).close();
    const std::string mixed = Path("mixed.pwd");
    MakeFileWithForeignRecord(mixed);
    std::filesystem::create_directory(Path("folder.pwd"));

    const struct {
        std::string path;
        std::string password;
        int status;
        std::string message; // on standard output for 0, else on standard error
    } cases[] = {
        {good, "pw", 0, "good.pwd: valid, 2 sites\n"},
        {mixed, "pw", 0, "mixed.pwd: valid, 1 site, 1 record block(s) do not open with this password\n"},
        {good, "wrong", 1, "good.pwd: wrong password\n"},
        {Path("missing.pwd"), "pw", 1, "missing.pwd: No such file or directory\n"},
        {Path("folder.pwd"), "pw", 1, "folder.pwd: not a regular file\n"},
        {foreign, "pw", 2, "foreign.pwd: not a Vorkey data file\n"},
        {cutHeader, "pw", 3, "cut-header.pwd: damaged data file"},
        {cutRecord, "pw", 3, "cut-record.pwd: damaged data file"},
        {empty, "pw", 3, "empty.pwd: damaged data file"},
    };
    for (const auto& c : cases) {
        const CliRun run = Run({"check", c.path}, c.password + "\n");
        EXPECT_EQ(run.status, c.status) << c.path << ": " << run.err;
        const std::string& text = c.status == 0 ? run.out : run.err;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.status == 0 ? 0 : 1) << run.err;
    }
}

TEST_F(CliFileTest, EveryCommandRefusesABadFileAndLeavesItUntouched) {
    const std::string good = Path("good.pwd");
    MakeFile(good, "pw", TwoSites);
    const std::string foreign = Path("foreign.pwd");
    MakeForeignFile(foreign, "pw");
    const std::string damaged = Path("damaged.pwd");
    std::filesystem::copy_file(good, damaged);
    CutFile(damaged, std::filesystem::file_size(good) - 5);

    const struct {
        std::string path;
        std::string password;
        int status;
    } files[] = {{good, "wrong", 1}, {foreign, "pw", 2}, {damaged, "pw", 3}};
    const std::vector<std::vector<std::string>> commands = {
        {"show"},
        {"lookup", "@", "http://www.example.com/login.html"},
        {"add", "@", "--url", "NEW.COM"},
        {"edit", "@", "EXAMPLE.ORG", "--id", "carol"},
        {"rm", "@", "EXAMPLE.ORG"},
        {"sort", "@", "--by", "url"},
        {"passwd"},
    };
    for (const auto& f : files) {
        const std::string before = Bytes(f.path);
        for (std::vector<std::string> args : commands) {
            if (args.size() == 1)
                args.push_back(f.path);
            else
                args[1] = f.path;
            const CliRun run = Run(args, f.password + "\nnew\nnew\n");
            EXPECT_EQ(run.status, f.status) << args[0] << " " << f.path;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(Bytes(f.path), before) << args[0] << " " << f.path;
            EXPECT_FALSE(Exists(f.path + ".bak"));
        }
    }
}

TEST_F(CliFileTest, AFileInUseIsNotCalledAWrongPassword) {
    const std::string path = Path("alice.pwd");
    MakeFile(path, "pw", TwoSites);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const CliRun run = Run({"check", path}, "pw\n");
    ::close(fd);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorkey-cli: " + path + ": cannot read it: the file is in use by another program\n");
    EXPECT_EQ(Run({"check", path}, "pw\n").status, 0);
}

TEST_F(CliFileTest, MissingFileIsRefusedBeforeAnyPasswordIsAsked) {
    const CliRun run = Run({"show", Path("missing.pwd")}, "", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("password"), std::string::npos) << run.err;
}

TEST_F(CliFileTest, PasswdRecodesEveryBlock) {
    const std::string path = Path("alice.pwd");
    MakeFile(path, "old", TwoSites);
    CliRun run = Run({"passwd", path}, "old\nnew secret\nnew secret\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Run({"check", path}, "old\n").status, 1);
    const std::vector<SiteSpec> sites = ReadSites(path, "new secret");
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[1].pwd, "pw2");
    EXPECT_TRUE(sites[1].noPopup);

    // the same bytes as a file written with the new password from the start
    MakeFile(Path("expected.pwd"), "new secret", TwoSites);
    EXPECT_EQ(Bytes(path), Bytes(Path("expected.pwd")));

    // and back, at a terminal: three prompts
    run = Run({"passwd", path}, "new secret\nold\nold\n", true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Master password: \nNew master password: \nRepeat the new master password: \n");
    EXPECT_EQ(Run({"check", path}, "old\n").status, 0);
}

TEST_F(CliFileTest, PasswdRefusesMismatchEmptyAndWrongCurrent) {
    const std::string path = Path("alice.pwd");
    MakeFile(path, "old", TwoSites);
    const std::string before = Bytes(path);
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"old\nnew\nwen\n", "the two new master passwords differ"},
        {"old\n\n\n", "the new master password is empty"},
        {"old\nnew\n", "standard input has no line for the repeated new master password"},
        {"wrong\nnew\nnew\n", "wrong password"},
    };
    for (const auto& c : cases) {
        const CliRun run = Run({"passwd", path}, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(Bytes(path), before);
    }
}

TEST_F(CliFileTest, BackupOnlyWhenAskedOwnerOnlyAndEqualToTheSavedFile) {
    const std::string path = Path("alice.pwd");
    const std::string backup = path + ".bak";
    const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
        {{"add", path, "--url", "NEW.COM"}, "pw\nsite\n"},
        {{"edit", path, "NEW.COM", "--id", "x"}, "pw\n"},
        {{"sort", path, "--by", "description"}, "pw\n"},
        {{"rm", path, "NEW.COM"}, "pw\n"},
        {{"passwd", path}, "pw\npw\npw\n"},
    };
    for (const bool withBackup : {false, true}) {
        std::filesystem::remove(path);
        std::filesystem::remove(backup);
        std::vector<std::string> create = {"create", path};
        if (withBackup)
            create.push_back("--backup");
        ASSERT_EQ(Run(create, "pw\n").status, 0);
        EXPECT_EQ(Exists(backup), withBackup);
        for (auto [args, input] : commands) {
            std::filesystem::remove(backup);
            if (withBackup)
                args.push_back("--backup");
            const CliRun run = Run(args, input);
            ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
            ASSERT_EQ(Exists(backup), withBackup) << args[0];
            if (withBackup) {
                EXPECT_EQ(Mode(backup), 0600u) << args[0];
                EXPECT_EQ(Bytes(backup), Bytes(path)) << args[0];
            }
        }
    }

    // without --backup an old backup stays as it was
    std::ofstream(backup) << "old backup";
    ASSERT_EQ(Run({"add", path, "--url", "KEEP.COM"}, "pw\nx\n").status, 0);
    EXPECT_EQ(Bytes(backup), "old backup");
}

TEST_F(CliFileTest, ChangesRefuseToDropRecordsOfAnotherPassword) {
    const std::string path = Path("mixed.pwd");
    MakeFileWithForeignRecord(path);
    const std::string before = Bytes(path);
    CliRun run = Run({"add", path, "--url", "NEW.COM"}, "pw\nx\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("1 record block(s) do not open with this password"), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(path), before);

    run = Run({"add", path, "--url", "NEW.COM", "--drop-skipped"}, "pw\nx\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Urls(ReadSites(path, "pw")), (std::vector<std::string>{TwoSites[0].url, "NEW.COM"}));
}

} // namespace
