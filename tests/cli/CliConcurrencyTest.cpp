// Commands that change a file beside other programs: every secret is read before the file, the file is
// held from its read to its save, and what cannot be saved is said.
#include <functional>
#include <streambuf>

#include "CliTestSupport.h"

namespace {

// Standard input that hands out one line at a time and lets another program run just before line
// `at` (0-based) is first asked for: what happens while the command waits at that prompt.
class PausingInput : public std::streambuf {
public:
    PausingInput(std::vector<std::string> lines, std::size_t at, std::function<void()> meanwhile)
        : lines_(std::move(lines)), at_(at), meanwhile_(std::move(meanwhile)) {}

protected:
    int_type underflow() override {
        if (next_ >= lines_.size())
            return traits_type::eof();
        if (next_ == at_ && meanwhile_) {
            const std::function<void()> run = std::move(meanwhile_);
            meanwhile_ = nullptr;
            run();
        }
        current_ = lines_[next_++] + "\n";
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

private:
    std::vector<std::string> lines_;
    std::size_t at_;
    std::size_t next_ = 0;
    std::function<void()> meanwhile_;
    std::string current_;
};

class CliConcurrencyTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        path = Path("alice.pwd");
        MakeFile(path, "pw", {{"EXAMPLE.COM", "first", "p1", "one", false}});
    }
    // Runs `args` with `lines` as its input; `meanwhile` runs while it waits for line `at`.
    CliRun RunPausing(std::vector<std::string> args, std::vector<std::string> lines, std::size_t at,
                      std::function<void()> meanwhile) {
        PausingInput input(std::move(lines), at, std::move(meanwhile));
        std::istream in(&input);
        return RunOn(in, std::move(args));
    }
    std::string path;
};

TEST_F(CliConcurrencyTest, AnAddWaitingForItsSitePasswordLosesNoOtherAdd) {
    CliRun other;
    const CliRun slow = RunPausing({"add", path, "--url", "SLOW.COM"}, {"pw", "slow-pw"}, 1, [&] {
        other = Run({"add", path, "--url", "QUICK.COM"}, "pw\nquick-pw\n");
    });
    ASSERT_EQ(other.status, 0) << other.err;
    ASSERT_EQ(slow.status, 0) << slow.err;
    EXPECT_EQ(Urls(ReadSites(path, "pw")), (std::vector<std::string>{"EXAMPLE.COM", "QUICK.COM", "SLOW.COM"}));
}

TEST_F(CliConcurrencyTest, APasswordChangeWhileAnAddWaitsIsKept) {
    CliRun passwd;
    const CliRun add = RunPausing({"add", path, "--url", "SLOW.COM"}, {"pw", "slow-pw"}, 1, [&] {
        passwd = Run({"passwd", path}, "pw\nnew\nnew\n");
    });
    ASSERT_EQ(passwd.status, 0) << passwd.err;
    // The add read the file only after its last password, and then the master password was no longer right.
    EXPECT_EQ(add.status, 1);
    EXPECT_EQ(add.err, "vorkey-cli: " + path + ": wrong password\n");
    EXPECT_EQ(Urls(ReadSites(path, "new")), std::vector<std::string>{"EXAMPLE.COM"});
}

TEST_F(CliConcurrencyTest, PasswdReadsAllThreePasswordsBeforeTheFile) {
    CliRun add;
    const CliRun passwd = RunPausing({"passwd", path}, {"pw", "new", "new"}, 2, [&] {
        add = Run({"add", path, "--url", "QUICK.COM"}, "pw\nquick-pw\n");
    });
    ASSERT_EQ(add.status, 0) << add.err;
    ASSERT_EQ(passwd.status, 0) << passwd.err;
    EXPECT_EQ(Urls(ReadSites(path, "new")), (std::vector<std::string>{"EXAMPLE.COM", "QUICK.COM"}));
}

TEST_F(CliConcurrencyTest, AMergeWaitingForTheSourcePasswordLosesNoOtherAdd) {
    const std::string source = Path("source.pwd");
    MakeFile(source, "src", {{"MERGED.COM", "m", "mp", "", false}});
    CliRun other;
    const CliRun merge = RunPausing({"merge", path, source}, {"pw", "src"}, 1, [&] {
        other = Run({"add", path, "--url", "QUICK.COM"}, "pw\nquick-pw\n");
    });
    ASSERT_EQ(other.status, 0) << other.err;
    ASSERT_EQ(merge.status, 0) << merge.err;
    EXPECT_EQ(Urls(ReadSites(path, "pw")), (std::vector<std::string>{"EXAMPLE.COM", "QUICK.COM", "MERGED.COM"}));
}

TEST_F(CliConcurrencyTest, AReadOnlyFileIsNotChanged) {
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    const std::string before = Bytes(path);
    const CliRun run = Run({"add", path, "--url", "NEW.COM"}, "pw\nx\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorkey-cli: " + path +
                           ": the file is read-only (its owner has no write permission); nothing was written\n");
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(Run({"check", path}, "pw\n").status, 0) << "reading it is fine";
}

TEST_F(CliConcurrencyTest, AHostAddressIsStoredAndFoundAsItsDomainKey) {
    MakeFile(path, "pw", {});
    CliRun run = Run({"add", path, "--url", "http://www.example.com", "--id", "ann"}, "pw\nx\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Urls(ReadSites(path, "pw")), std::vector<std::string>{"EXAMPLE.COM"}) << "stored as a load leaves it";

    // The same site again, by either spelling, is refused.
    for (const char* url : {"http://www.example.com", "EXAMPLE.COM", "http://example.com"}) {
        run = Run({"add", path, "--url", url}, "pw\ny\n");
        EXPECT_EQ(run.status, 1) << url;
        EXPECT_NE(run.err.find("already exists (index 0)"), std::string::npos) << run.err;
    }
    // A page address with a path is another site and stays as given.
    ASSERT_EQ(Run({"add", path, "--url", "http://www.example.com/login"}, "pw\nz\n").status, 0);

    run = Run({"edit", path, "http://www.example.com", "--id", "bob", "--url", "http://www.example.org"}, "pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<SiteSpec> sites = ReadSites(path, "pw");
    EXPECT_EQ(Urls(sites), (std::vector<std::string>{"EXAMPLE.ORG", "http://www.example.com/login"}));
    EXPECT_EQ(sites[0].id, "bob");

    run = Run({"rm", path, "http://www.example.org"}, "pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Urls(ReadSites(path, "pw")), std::vector<std::string>{"http://www.example.com/login"});
}

} // namespace
