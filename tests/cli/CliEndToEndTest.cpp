// The built vorkey-cli program, run as a separate process with its passwords on standard input.
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliTestSupport.h"
#include "JsonReader.h"

namespace {

class CliEndToEndTest : public CliTest {
protected:
    // Wraps the text in single quotes for sh; each quote inside becomes '\'' (close, escaped
    // quote, reopen), so it's turns into 'it'\''s'.
    static std::string Quote(const std::string& s) {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
    // Runs the program with `input` as its standard input (a file, so no terminal).
    CliRun Exec(const std::vector<std::string>& args, const std::string& input) {
        const std::string in = Path("stdin"), out = Path("stdout"), err = Path("stderr");
        std::ofstream(in, std::ios::binary) << input;
        std::string command = Quote(VORKEY_CLI_PATH);
        for (const std::string& a : args)
            command += " " + Quote(a);
        command += " <" + Quote(in) + " >" + Quote(out) + " 2>" + Quote(err);
        // std::system runs the line through sh; a program ended by a signal gets status -1 below.
        const int raw = std::system(command.c_str());
        CliRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Bytes(out);
        run.err = Bytes(err);
        return run;
    }
};

TEST_F(CliEndToEndTest, CreateAddShow) {
    ::setenv("VORKEY_CODEPAGE", "949", 1);
    const std::string path = Path("alice.pwd");
    CliRun run = Exec({"create", path}, "master\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // create leaves the file readable and writable by its owner only.
    EXPECT_EQ(Mode(path), 0600u);

    run = Exec({"add", path, "--url", "http://www.example.com/login", "--id", "alice", "--description", "예제"},
               "master\nsite-secret\n");
    ASSERT_EQ(run.status, 0) << run.err;

    run = Exec({"show", path, "--json", "--show-passwords"}, "master\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> doc = JsonReader::Parse(run.out);
    ASSERT_TRUE(doc) << run.out;
    ASSERT_EQ((*doc)["sites"].Array().size(), 1u);
    const JsonValue& site = (*doc)["sites"][0];
    EXPECT_EQ(site["url"].String(), "http://www.example.com/login");
    EXPECT_EQ(site["id"].String(), "alice");
    EXPECT_EQ(site["description"].String(), "예제");
    EXPECT_EQ(site["password"].String(), "site-secret");
    // The file is read directly here, and its description must equal Cp of the text, while show
    // --json gave the text back as it was given.
    EXPECT_EQ(ReadSites(path, "master").at(0).description, Cp("예제"));

    // A wrong master password prints nothing on standard output and exits with 1.
    run = Exec({"show", path}, "wrong\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vorkey-cli: " + path + ": wrong password\n");
}

// The "Max core file size" line of a process's limits, its soft and hard values.
std::string CoreFileLimit(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft, hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    return "none";
}

TEST_F(CliEndToEndTest, WhileItWaitsForAPasswordTheProgramWritesNoCoreFile) {
    const std::string path = Path("alice.pwd");
    ASSERT_EQ(Exec({"create", path}, "master\n").status, 0);
    // The program waits for the rest of its master password on a pipe.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        // The child's output goes to /dev/null so none of it mixes into the test's output.
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(VORKEY_CLI_PATH, "vorkey-cli", "show", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_EQ(::write(input[1], "mas", 3), 3);
    // Once the program has taken the bytes from the pipe it is reading its password, well behind
    // its first steps.
    int waiting = 1;
    // FIONREAD on the read end gives the bytes still unread; the loop stops once the child has
    // taken all three, when ioctl fails, or once the child has exited.
    while (waiting > 0 && ::ioctl(input[0], FIONREAD, &waiting) == 0 && ::waitpid(child, nullptr, WNOHANG) == 0)
        ::sched_yield();
    EXPECT_EQ(waiting, 0);
    // Soft and hard core limits must both be 0 while the program waits.
    EXPECT_EQ(CoreFileLimit(child), "0 0");
    ::close(input[1]);
    ::close(input[0]);
    int status = -1;
    // Closing the write end gives the program end of input, so it exits and is collected here.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
}

TEST_F(CliEndToEndTest, ACodePageThatIsNotOfferedIsRefused) {
    const std::string path = Path("alice.pwd");
    ::setenv("VORKEY_CODEPAGE", "949", 1);
    ASSERT_EQ(Exec({"create", path}, "master\n").status, 0);
    const std::string before = Bytes(path);

    ::setenv("VORKEY_CODEPAGE", "bogus", 1);
    // The add must fail on the code page before anything is written.
    CliRun run = Exec({"add", path, "--url", "http://www.example.com/", "--id", "예제"}, "master\nsecret\n");
    ::setenv("VORKEY_CODEPAGE", "949", 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // rfind at 0 checks that the message starts with this text.
    EXPECT_EQ(run.err.rfind("vorkey-cli: VORKEY_CODEPAGE=bogus names no code page", 0), 0u) << run.err;
    EXPECT_EQ(Bytes(path), before);
}

} // namespace
