// add, edit, rm and sort.
#include "CliTestSupport.h"

namespace {

class CliSiteTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        path = Path("alice.pwd");
        MakeFile(path, "pw",
                 {{"EXAMPLE.COM", "first", "p1", "one", false},
                  {"http://www.example.com/login.html", "second", "p2", "two", true},
                  {"EXAMPLE.COM", "third", "p3", "three", false}});
    }
    std::vector<SiteSpec> Sites() { return ReadSites(path, "pw"); }
    std::string path;
};

TEST_F(CliSiteTest, AddAppendsTheSiteExactlyAsGiven) {
    const CliRun run = Run({"add", path, "--url", "http://Mail.Example.com/Login?x=1", "--id", "김철수",
                            "--description", "메일", "--no-popup"},
                           "pw\n사이트 암호\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<SiteSpec> sites = Sites();
    ASSERT_EQ(sites.size(), 4u);
    EXPECT_EQ(sites[3].url, "http://Mail.Example.com/Login?x=1"); // no domain extraction, no case change
    EXPECT_EQ(sites[3].id, Cp("김철수"));                         // stored as code-page bytes
    EXPECT_EQ(sites[3].pwd, Cp("사이트 암호"));
    EXPECT_EQ(sites[3].description, Cp("메일"));
    EXPECT_TRUE(sites[3].noPopup);
    EXPECT_EQ(Mode(path), 0600u);

    // a site without ID and description, an empty password line, a Windows line end
    ASSERT_EQ(Run({"add", path, "--url", "PLAIN.ORG"}, "pw\r\n\r\n").status, 0);
    EXPECT_EQ(Sites()[4].url, "PLAIN.ORG");
    EXPECT_EQ(Sites()[4].pwd, "");
    EXPECT_FALSE(Sites()[4].noPopup);
}

TEST_F(CliSiteTest, AnOptionWhereAValueBelongsIsRefused) {
    const std::string before = Bytes(path);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", path, "--url", "NEW.ORG", "--id", "--no-popup"},
          {"add", path, "--url", "--id", "x"},
          {"edit", path, "EXAMPLE.COM", "--description", "--backup"}}) {
        const CliRun run = Run(args, "pw\nsecret\n");
        EXPECT_EQ(run.status, 64) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("needs a value, not \"--"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("=VALUE"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Bytes(path), before);

    // Given with "=", such a value is stored as it stands.
    const CliRun run = Run({"add", path, "--url", "NEW.ORG", "--id=--no-popup"}, "pw\nsecret\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Sites().back().id, "--no-popup");
    EXPECT_FALSE(Sites().back().noPopup);
}

TEST_F(CliSiteTest, AddRefusesAnExistingUrlUnlessReplaceWhichKeepsThePosition) {
    const std::string before = Bytes(path);
    CliRun run = Run({"add", path, "--url", "http://www.example.com/login.html", "--id", "new"}, "pw\nnp\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("already exists (index 1)"), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(path), before);

    run = Run({"add", path, "--url", "http://www.example.com/login.html", "--id", "new", "--replace"}, "pw\nnp\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<SiteSpec> sites = Sites();
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[1].id, "new");
    EXPECT_EQ(sites[1].pwd, "np");
    EXPECT_EQ(sites[1].description, "");
    EXPECT_FALSE(sites[1].noPopup);

    // with two records of one URL, --replace replaces the first
    ASSERT_EQ(Run({"add", path, "--url", "EXAMPLE.COM", "--id", "dup", "--replace"}, "pw\nx\n").status, 0);
    EXPECT_EQ(Sites()[0].id, "dup");
    EXPECT_EQ(Sites()[2].id, "third");
}

TEST_F(CliSiteTest, FieldLimitsCountCodePageBytes) {
    const std::string korean1024 = [] {
        std::string s;
        for (int i = 0; i < 1024; ++i)
            s += "가"; // 3 bytes in UTF-8, 2 in code page 949
        return s;
    }();
    const struct {
        std::vector<std::string> options;
        std::string password;
        bool ok;
        std::string what;
    } cases[] = {
        {{"--url", std::string(2048, 'u')}, "p", true, ""},
        {{"--url", std::string(2049, 'u')}, "p", false, "--url is 2049 bytes long"},
        {{"--url", "X", "--description", korean1024}, "p", true, ""},
        {{"--url", "X", "--description", korean1024 + "a"}, "p", false, "--description is 2049 bytes long"},
        {{"--url", "X", "--id", std::string(256, 'i')}, "p", true, ""},
        {{"--url", "X", "--id", std::string(257, 'i')}, "p", false, "--id is 257 bytes long"},
        {{"--url", "X"}, std::string(256, 'p'), true, ""},
        {{"--url", "X"}, std::string(257, 'p'), false, "the site password is 257 bytes long"},
        {{"--url", ""}, "p", false, "--url is empty"},
    };
    for (const auto& c : cases) {
        MakeFile(path, "pw", {});
        const std::string before = Bytes(path);
        std::vector<std::string> args{"add", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = Run(args, "pw\n" + c.password + "\n");
        if (c.ok) {
            EXPECT_EQ(run.status, 0) << run.err;
            const std::vector<SiteSpec> sites = Sites();
            ASSERT_EQ(sites.size(), 1u);
            EXPECT_EQ(sites[0].url, c.options[1]); // a full-length URL keeps every byte
            EXPECT_EQ(sites[0].pwd, c.password);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.what), std::string::npos) << run.err;
            EXPECT_EQ(Bytes(path), before);
        }
    }
}

TEST_F(CliSiteTest, CharactersTheCodePageCannotHoldAreRefusedByName) {
    UseCodePage("1252");
    const std::string before = Bytes(path);
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string what;
    } cases[] = {
        {{"add", path, "--url", "X.COM", "--id", "김"}, "pw\np\n", "--id holds the character \"김\""},
        {{"add", path, "--url", "X.COM", "--description", "ok é, not 😀"},
         "pw\np\n",
         "--description holds the character \"😀\""},
        {{"add", path, "--url", "X.COM"}, "pw\n암호\n", "the site password holds the character \"암\""},
        {{"edit", path, "EXAMPLE.COM", "--url", "http://한.com/"}, "pw\n", "--url holds the character \"한\""},
        {{"lookup", path, "http://한.com/"}, "pw\n", "ADDRESS holds the character \"한\""},
        {{"show", path}, "암호\n", "the master password holds the character \"암\""},
    };
    for (const auto& c : cases) {
        const CliRun run = Run(c.args, c.input);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_NE(run.err.find(c.what), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("code page"), std::string::npos);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Bytes(path), before);
    }
    // what 1252 can hold is stored in 1252 bytes
    ASSERT_EQ(Run({"add", path, "--url", "X.COM", "--id", "Zoë"}, "pw\np\n").status, 0);
    EXPECT_EQ(Sites()[3].id, "Zo\xEB");
}

TEST_F(CliSiteTest, EditChangesOnlyWhatIsGiven) {
    CliRun run =
        Run({"edit", path, "http://www.example.com/login.html", "--description", "새 설명", "--popup"}, "pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<SiteSpec> sites = Sites();
    EXPECT_EQ(sites[1].url, "http://www.example.com/login.html");
    EXPECT_EQ(sites[1].id, "second");
    EXPECT_EQ(sites[1].pwd, "p2");
    EXPECT_EQ(sites[1].description, Cp("새 설명"));
    EXPECT_FALSE(sites[1].noPopup);

    run = Run({"edit", path, "EXAMPLE.COM", "--url", "EXAMPLE.NET", "--id", "", "--no-popup", "--password"},
              "pw\nnew-pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    sites = Sites();
    EXPECT_EQ(Urls(sites),
              (std::vector<std::string>{"EXAMPLE.NET", "http://www.example.com/login.html", "EXAMPLE.COM"}));
    EXPECT_EQ(sites[0].id, "");
    EXPECT_EQ(sites[0].pwd, "new-pw");
    EXPECT_EQ(sites[0].description, "one");
    EXPECT_TRUE(sites[0].noPopup);
    EXPECT_EQ(sites[2].id, "third") << "only the first site of a URL is edited";
}

TEST_F(CliSiteTest, EditAndRmRefuseWhatTheyCannotDo) {
    const std::string before = Bytes(path);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"edit", path, "MISSING.COM", "--id", "x"}, 1, "no site has the URL MISSING.COM"},
        {{"edit", path, "EXAMPLE.COM", "--url", "http://www.example.com/login.html"},
         1,
         "another site already has the URL"},
        {{"edit", path, "EXAMPLE.COM", "--url", ""}, 1, "--url is empty"},
        {{"edit", path, "EXAMPLE.COM"}, 64, "nothing to change"},
        {{"edit", path, "EXAMPLE.COM", "--popup", "--no-popup"}, 64, "exclude each other"},
        {{"edit", path, "EXAMPLE.COM", "--password"}, 1, "standard input has no line for the site password"},
        {{"rm", path, "MISSING.COM"}, 1, "no site has the URL MISSING.COM"},
        {{"rm", path, "example.com"}, 1, "no site has the URL example.com"},
        {{"rm", path}, 64, "too few arguments"},
        {{"sort", path}, 64, "give --by url or --by description"},
        {{"sort", path, "--by", "id"}, 64, "give --by url or --by description"},
        {{"add", path, "--url", "A", "--bogus"}, 64, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const CliRun run = Run(c.args, "pw\n");
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(Bytes(path), before);
    }
}

TEST_F(CliSiteTest, RmRemovesTheFirstSiteOfTheUrl) {
    ASSERT_EQ(Run({"rm", path, "EXAMPLE.COM"}, "pw\n").status, 0);
    std::vector<SiteSpec> sites = Sites();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[1].id, "third");
    ASSERT_EQ(Run({"rm", path, "EXAMPLE.COM"}, "pw\n").status, 0);
    ASSERT_EQ(Run({"rm", path, "http://www.example.com/login.html"}, "pw\n").status, 0);
    EXPECT_TRUE(Sites().empty());
    MakeFile(Path("empty.pwd"), "pw", {});
    EXPECT_EQ(Bytes(path), Bytes(Path("empty.pwd")));
}

TEST_F(CliSiteTest, SortIsByteWiseAndAnExchangeSort) {
    MakeFile(path, "pw",
             {{"alpha", "", "", "B", false},
              {Cp("가나"), "", "", "B", false},
              {"Zeta", "", "", "A", false},
              {"Beta", "", "", "", false},
              {"alpha-2", "", "", Cp("다"), false}});
    ASSERT_EQ(Run({"sort", path, "--by", "url"}, "pw\n").status, 0);
    EXPECT_EQ(Urls(Sites()), (std::vector<std::string>{"Beta", "Zeta", "alpha", "alpha-2", Cp("가나")}));

    // the exchange sort is not stable: B (first), B (second), A end as A, B (second), B (first)
    MakeFile(path, "pw",
             {{"first", "", "", "B", false}, {"second", "", "", "B", false}, {"third", "", "", "A", false}});
    ASSERT_EQ(Run({"sort", path, "--by", "description"}, "pw\n").status, 0);
    EXPECT_EQ(Urls(Sites()), (std::vector<std::string>{"third", "second", "first"}));
}

} // namespace
