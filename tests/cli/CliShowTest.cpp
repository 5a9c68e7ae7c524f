// show and lookup.
#include "CliTestSupport.h"
#include "JsonReader.h"

namespace {

class CliShowTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        path = Path("alice.pwd");
        sites = {
            {"EXAMPLE.COM", "domain-id", "pw-domain", Cp("예제 도메인"), false},
            {"http://www.example.com/login.html", "page-id", "pw-page", "Login page", true},
        };
        MakeFile(path, "pw", sites);
    }
    std::string path;
    std::vector<SiteSpec> sites;
};

TEST_F(CliShowTest, TextShowsHeaderAndSitesInFileOrder) {
    CliRun run = Run({"show", path}, "pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Signature: Brenmar Vorkey\nMark: 1\nLevel: 3\nCount: 2\nSkipped: 0\n"
                       "\n[0] EXAMPLE.COM\n    ID: domain-id\n    Description: 예제 도메인\n    No pop-up: no\n"
                       "\n[1] http://www.example.com/login.html\n    ID: page-id\n    Description: Login page\n"
                       "    No pop-up: yes\n");
    EXPECT_EQ(run.out.find("pw-"), std::string::npos) << "passwords only when asked for";

    run = Run({"show", path, "--show-passwords"}, "pw\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("    No pop-up: no\n    Password: pw-domain\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    Password: pw-page\n"), std::string::npos);
}

TEST_F(CliShowTest, JsonHasEveryFieldAndPasswordsOnlyWhenAsked) {
    for (const bool withPasswords : {false, true}) {
        std::vector<std::string> args{"show", path, "--json"};
        if (withPasswords)
            args.push_back("--show-passwords");
        const CliRun run = Run(args, "pw\n");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string error;
        const std::optional<JsonValue> doc = JsonReader::Parse(run.out, &error);
        ASSERT_TRUE(doc) << error << "\n" << run.out;
        EXPECT_EQ((*doc)["signature"].String(), "Brenmar Vorkey");
        EXPECT_EQ((*doc)["mark"].Number(), 1);
        EXPECT_EQ((*doc)["level"].Number(), 3);
        EXPECT_EQ((*doc)["count"].Number(), 2);
        EXPECT_EQ((*doc)["skipped"].Number(), 0);
        const JsonArray& list = (*doc)["sites"].Array();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]["url"].String(), "EXAMPLE.COM");
        EXPECT_EQ(list[0]["id"].String(), "domain-id");
        EXPECT_EQ(list[0]["description"].String(), "예제 도메인");
        EXPECT_EQ(list[0]["noPopup"].Bool(), false);
        EXPECT_EQ(list[1]["noPopup"].Bool(), true);
        EXPECT_EQ(list[0].Object().size(), withPasswords ? 5u : 4u);
        if (withPasswords)
            EXPECT_EQ(list[1]["password"].String(), "pw-page");
        else
            EXPECT_EQ(run.out.find("pw-"), std::string::npos);
    }
}

TEST_F(CliShowTest, JsonOfAnEmptyFileAndOfSkippedRecords) {
    MakeFile(Path("empty.pwd"), "pw", {});
    CliRun run = Run({"show", Path("empty.pwd"), "--json"}, "pw\n");
    ASSERT_EQ(run.status, 0);
    std::optional<JsonValue> doc = JsonReader::Parse(run.out);
    ASSERT_TRUE(doc) << run.out;
    EXPECT_TRUE((*doc)["sites"].Array().empty());
    EXPECT_EQ((*doc)["count"].Number(), 0);

    // a header written with a count of 3 and three records, the last coded with another password
    TFileOperation file;
    ASSERT_GE(file.CreateReplacement(Path("mixed.pwd"), false), 0);
    RecFileHeader header = MakeFileHeader(3);
    ASSERT_EQ(file.WriteBlock("pw", &header, sizeof header), BlockOk);
    for (const char* password : {"pw", "pw", "other"}) {
        auto site = MakeSite(sites[0]);
        ASSERT_EQ(file.WriteBlock(password, site.get(), sizeof(RecSite)), BlockOk);
    }
    ASSERT_TRUE(file.CommitFile());
    run = Run({"show", Path("mixed.pwd"), "--json"}, "pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    doc = JsonReader::Parse(run.out);
    ASSERT_TRUE(doc) << run.out;
    EXPECT_EQ((*doc)["count"].Number(), 3);
    EXPECT_EQ((*doc)["sites"].Array().size(), 2u);
    EXPECT_EQ((*doc)["skipped"].Number(), 1);
}

TEST_F(CliShowTest, BytesThatDoNotConvertAreShownEscapedAndJsonStaysValid) {
    // 0xFF is no character in code page 949; a lone lead byte 0xB0 at the end cannot convert either.
    const std::string odd = "a\xFF"
                            "b \"q\" \\ \x1B[31m\tend\xB0";
    MakeFile(path, "pw", {{odd, Cp("김") + "\x01", "p\xFF", "d\xFF", false}});

    CliRun run = Run({"show", path, "--json", "--show-passwords"}, "pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string error;
    const std::optional<JsonValue> doc = JsonReader::Parse(run.out, &error);
    ASSERT_TRUE(doc) << error << "\n" << run.out;
    const JsonValue& site = (*doc)["sites"][0];
    EXPECT_EQ(site["url"].String(), "a\\xFFb \"q\" \\\\ \x1B[31m\tend\\xB0");
    EXPECT_EQ(site["id"].String(), "김\x01");
    EXPECT_EQ(site["password"].String(), "p\\xFF");
    EXPECT_EQ(site["description"].String(), "d\\xFF");

    run = Run({"show", path, "--show-passwords"}, "pw\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("[0] a\\xFFb \"q\" \\\\ \\x1B[31m\\x09end\\xB0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    ID: 김\\x01\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << "no raw escape reaches the terminal";
}

TEST_F(CliShowTest, LookupPrefersTheExactAddressThenTheDomainKey) {
    const struct {
        std::string address;
        int status;
        std::string out;
    } cases[] = {
        {"http://www.example.com/login.html", 0, "Match: the address\n[1] http://www.example.com/login.html\n"},
        {"http://www.example.com/", 0, "Match: the domain key EXAMPLE.COM\n[0] EXAMPLE.COM\n"},
        {"http://mail.example.com/inbox", 0, "Match: the domain key EXAMPLE.COM\n[0] EXAMPLE.COM\n"},
        {"EXAMPLE.COM", 0, "Match: the address\n[0] EXAMPLE.COM\n"},
        {"example.com", 1, ""},
        {"http://www.example.org/", 1, ""},
    };
    for (const auto& c : cases) {
        const CliRun run = Run({"lookup", path, c.address}, "pw\n");
        EXPECT_EQ(run.status, c.status) << c.address << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << c.address;
        if (c.status == 1) {
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("no site matches"), std::string::npos);
        }
    }

    CliRun run = Run({"lookup", path, "http://www.example.com/", "--json", "--show-passwords"}, "pw\n");
    ASSERT_EQ(run.status, 0);
    const std::optional<JsonValue> doc = JsonReader::Parse(run.out);
    ASSERT_TRUE(doc) << run.out;
    EXPECT_EQ((*doc)["index"].Number(), 0);
    EXPECT_EQ((*doc)["match"].String(), "domain");
    EXPECT_EQ((*doc)["site"]["password"].String(), "pw-domain");
}

} // namespace
