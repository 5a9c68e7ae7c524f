// A save killed at any moment leaves the data file whole and, once the next save has run at the latest,
// no copy of it beside it: the new contents have no name until they replace the file.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "uDataOperation.h"
#include "uFileOperation.h"

namespace {

constexpr const char* Password = "master";

std::unique_ptr<RecSite> Site(int n) {
    auto site = NewSite();
    site->setUrl("http://site" + std::to_string(n) + ".example/login");
    site->setId("user" + std::to_string(n));
    site->setPwd(std::string(40, static_cast<char>('a' + n % 26)));
    site->setDescription("description of site " + std::to_string(n) +
                         std::string(static_cast<std::size_t>(n % 50), '.'));
    return site;
}

// Runs every case once as on a file system with unnamed files and once as on one without.
class KilledSaveTest : public ::testing::Test {
protected:
    void TearDown() override { UseUnnamedTemporaries(true); }

    // A data file of one site in a fresh folder, and a login that read it.
    void Start(TempDir& dir, LoginState& state) {
        state.UserInfo = {Password, "alice"};
        state.Config.SaveFolder = dir.Folder();
        state.Config.CreateBackup = false;
        state.DataFilePath = state.MakeDataFilePath();
        state.SiteTable.Append(Site(0));
        ASSERT_TRUE(TDataOperation(state).CreateDataFile());
        ASSERT_TRUE(TDataOperation(state).SaveData());
    }
    static bool Loads(const std::string& path, int* count = nullptr) {
        RecFileHeader header{};
        SiteTableList sites;
        const LoadReport report = ReadDataFile(path, Password, header, sites);
        if (count)
            *count = sites.Count();
        return report.result == LoadOk && report.skipped == 0;
    }
};

TEST_F(KilledSaveTest, ASaveKilledWhileWritingLeavesTheFileAndNoCopy) {
    for (const bool unnamed : {true, false}) {
        UseUnnamedTemporaries(unnamed);
        TempDir dir;
        LoginState state;
        Start(dir, state);
        const std::string before = ReadBytes(state.DataFilePath);
        for (int i = 1; i < 200; ++i)
            state.SiteTable.Append(Site(i));
        // The size of what the save would write.
        RecFileHeader header = MakeFileHeader(0);
        TempDir scratch;
        ASSERT_TRUE(WriteDataFile(scratch.File("full.pwd"), Password, state.SiteTable, header, false));
        const auto full = static_cast<rlim_t>(std::filesystem::file_size(scratch.File("full.pwd")));

        // The file size limit kills the writer (SIGXFSZ) at exactly that many bytes of the new file.
        for (const rlim_t limit : {rlim_t{0}, rlim_t{3}, full / 2, full - 1}) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(SIGXFSZ, SIG_DFL);
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                const rlimit size{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &size);
                TDataOperation(state).SaveData();
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "killed in the middle of the save";
            EXPECT_EQ(ReadBytes(state.DataFilePath), before) << limit;
            if (unnamed) {
                EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"alice.pwd"}) << limit;
            }
        }
        // Without unnamed files the dead writers' copies are gone after the next save.
        ASSERT_TRUE(TDataOperation(state).SaveData()) << unnamed;
        EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"alice.pwd"}) << unnamed;
        int count = 0;
        EXPECT_TRUE(Loads(state.DataFilePath, &count));
        EXPECT_EQ(count, 200);
    }
}

TEST_F(KilledSaveTest, SavesKilledAtRandomMomentsNeverDamageTheFile) {
    for (const bool unnamed : {true, false}) {
        UseUnnamedTemporaries(unnamed);
        TempDir dir;
        LoginState state;
        Start(dir, state);
        for (int round = 0; round < 25; ++round) {
            int pipe[2];
            ASSERT_EQ(::pipe(pipe), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Saves without end, telling the parent after each one.
                ::close(pipe[0]);
                LoginState mine;
                mine.UserInfo = state.UserInfo;
                mine.Config.CreateBackup = false;
                mine.DataFilePath = state.DataFilePath;
                if (!TDataOperation(mine).LoadData(mine.DataFilePath, Password, mine.FileHeader))
                    ::_exit(1);
                for (int n = 1;; ++n) {
                    mine.SiteTable.Append(Site(n));
                    if (!TDataOperation(mine).SaveData() || ::write(pipe[1], "s", 1) != 1)
                        ::_exit(2);
                }
            }
            ::close(pipe[1]);
            // Kill it after one to three saves, somewhere in the save that follows.
            char done[3];
            const auto wanted = static_cast<std::size_t>(1 + round % 3);
            std::size_t got = 0;
            while (got < wanted) {
                const ssize_t n = ::read(pipe[0], done + got, wanted - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ::close(pipe[0]);
            ASSERT_EQ(got, wanted) << "the saving child failed on its own";
            ASSERT_TRUE(Loads(state.DataFilePath)) << "round " << round << (unnamed ? ", unnamed" : ", named");
        }
        ASSERT_TRUE(TDataOperation(state).LoadData(state.DataFilePath, Password, state.FileHeader));
        ASSERT_TRUE(TDataOperation(state).SaveData());
        EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"alice.pwd"}) << unnamed;
    }
}

TEST_F(KilledSaveTest, OnlyHiddenCopiesWhoseWriterIsGoneAreRemoved) {
    TempDir dir;
    LoginState state;
    Start(dir, state);
    const std::vector<std::string> kept = {".alice.pwd.Live01", ".alice.pwd.bak", ".alice.pwd.Seven77",
                                           "alice.pwd.Abc123", ".bob.pwd.Abc123"};
    for (const std::string& name : kept)
        WriteBytes(dir.File(name), "x");
    WriteBytes(dir.File(".alice.pwd.Dead01"), "copy of a dead writer");
    // A writer at work holds the lock of its copy.
    const int live = ::open(dir.File(".alice.pwd.Live01").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    ASSERT_TRUE(TDataOperation(state).SaveData());
    ::close(live);
    std::vector<std::string> expected = kept;
    expected.push_back("alice.pwd");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(dir.Path()), expected);

    // The files written whole clean up after themselves the same way.
    WriteBytes(dir.File(".settings.Dead02"), "copy of a dead writer");
    ASSERT_TRUE(WriteFileAtomic(dir.File("settings"), "new"));
    EXPECT_FALSE(std::filesystem::exists(dir.File(".settings.Dead02")));
}

} // namespace
