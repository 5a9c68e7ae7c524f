// domain and host.
#include "CliTestSupport.h"

namespace {

class CliAddressTest : public CliTest {};

TEST_F(CliAddressTest, PrintsOneResultPerAddress) {
    const struct {
        std::string command;
        std::vector<std::string> addresses;
        std::string out;
    } cases[] = {
        {"domain",
         {"http://www.example.com/login.html", "http://mail.example.co.kr/x", "http://www.example.com:8080/",
          "http://localhost/", "about:blank", "EXAMPLE.COM"},
         "EXAMPLE.COM\nEXAMPLE.CO.KR\nEXAMPLE.COM\nHTTP://LOCALHOST/\nabout:blank\nEXAMPLE.COM\n"},
        {"domain", {"http://www./"}, "\n"},
        {"domain", {"http://www.예제.kr/"}, "예제.KR\n"}, // double-byte characters pass through as code-page bytes
        {"host",
         {"http://www.example.com/a/b", "http://www.example.com", "no-dot/x"},
         "http://www.example.com\nhttp://www.example.com\nno-dot/x\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{c.command};
        args.insert(args.end(), c.addresses.begin(), c.addresses.end());
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // The first address names the row when it fails.
        EXPECT_EQ(run.out, c.out) << c.command << " " << c.addresses[0];
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CliAddressTest, RefusesBadInputWithAMessage) {
    // With code page 1252 set, the second address is refused and the message quotes its first
    // character.
    UseCodePage("1252");
    CliRun run = Run({"domain", "http://www.example.com/", "http://www.예제.kr/"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "nothing is printed when one address is refused";
    EXPECT_NE(run.err.find("\"예\""), std::string::npos) << run.err;

    // An address that is not UTF-8 is named in the message with its bytes and controls escaped, so it
    // cannot reach the terminal raw.
    run = Run({"domain", "http://a.b/\xFF\x1B[2J\\xFF"});
    EXPECT_EQ(run.status, 1);
    // Each byte that is not text shows as \x and two hex digits, and the backslash already in the
    // address is doubled, so the printed form cannot be taken for a real escape.
    EXPECT_EQ(run.err, "vorkey-cli: the address \"http://a.b/\\xFF\\x1B[2J\\\\xFF\" is not valid UTF-8 text\n");
    run = Run({"domain\x1B[2J"});
    // The command name in the message is escaped the same way.
    EXPECT_EQ(run.err, "vorkey-cli: unknown command \"domain\\x1B[2J\" (see vorkey-cli --help)\n");

    run = Run({"host"});
    // Usage errors exit with 64, unlike the status 1 of a refused address.
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("too few arguments"), std::string::npos);

    run = Run({"frobnicate"});
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("unknown command"), std::string::npos);
}

TEST_F(CliAddressTest, VersionIsTheProjectVersion) {
    const CliRun run = Run({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("vorkey-cli ") + VORKEY_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_NE(Run({"--help"}).out.find("--version"), std::string::npos);
}

TEST_F(CliAddressTest, HelpGoesToStandardOutput) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"help"}, {"add", "f", "--help"}}) {
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: vorkey-cli"), std::string::npos);
        EXPECT_NE(run.out.find("passwd FILE"), std::string::npos);
    }
    // The help names, for each option of the changing commands, exactly the commands that take it.
    const std::string help = Run({"--help"}).out;
    for (const std::string option : {"--backup", "--drop-skipped"}) {
        const std::size_t at = help.find("  " + option + " ");
        ASSERT_NE(at, std::string::npos) << option;
        // Both parentheses are searched from the option's own line on, so the list taken is that
        // option's.
        const std::size_t open = help.find('(', at), close = help.find(')', at);
        const std::string listed = help.substr(open, close - open + 1);
        for (const std::string command :
             {"create", "add", "edit", "rm", "sort", "passwd", "import", "export", "merge"}) {
            // none.pwd need not exist: only whether the error says "unknown option" is looked at,
            // whatever else fails.
            const CliRun run = Run({command, Path("none.pwd"), option});
            const bool accepted = run.err.find("unknown option") == std::string::npos;
            const bool named = listed.find(command) != std::string::npos;
            EXPECT_EQ(accepted, named) << command << " " << option << ": " << run.err;
        }
    }

    // No arguments at all print the usage to standard error with status 64, unlike --help.
    const CliRun bare = Run({});
    EXPECT_EQ(bare.status, 64);
    EXPECT_NE(bare.err.find("Usage: vorkey-cli"), std::string::npos);
}

} // namespace
