/*
 * Tests AutoLogin, which logs in the user named by the registry's LastUsedId with a password
 * passed in. Each test writes that ID through SetLastUsed, calls AutoLogin on a LoginState, then
 * checks which fields were filled and whether the main window's status was set. The fixture
 * registers alice with two URLs and bob with none given, so the user list and site counts are
 * known. Failures fall into two groups. Those found before the data file leave the state empty;
 * those at the data file leave the user fields set but no sites.
 */
#include "StartupFixture.h"
#include "uAutoLogin.h"
#include "uRegistry.h"

namespace {

class AutoLoginTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AddUser("alice", "alice-pw", "Alice", {"http://a.example/", "http://b.example/"});
        AddUser("bob", "bob-pw", "Bob");
    }
    // Writes LastUsedId under the program's registry key; an empty id is written as it is, which
    // gives the "no last user" case.
    void SetLastUsed(const std::string& id) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(VorkeyRegistryKey, true));
        ASSERT_TRUE(registry.WriteString("LastUsedId", id));
    }
};

TEST_F(AutoLoginTest, LogsTheLastUserInAndSetsTheStatus) {
    SetLastUsed("alice");
    ASSERT_TRUE(AutoLogin(state, "alice-pw", main));
    EXPECT_EQ(state.UserInfo.Id, "alice");
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
    EXPECT_EQ(state.Config.Name, "Alice");
    EXPECT_EQ(state.DataFilePath, DataFile("alice"));
    EXPECT_EQ(state.SiteTable.Count(), 2);
    EXPECT_EQ(state.UserList, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(main.status, Cp("alice(Alice)님"));
    // A successful automatic login shows no message at all.
    EXPECT_TRUE(Shown().empty());
}

// The registry holds "ALICE" while the registered ID is "alice": the lookup ignores letter case,
// and the registered spelling is then used for both the ID and the data file name.
TEST_F(AutoLoginTest, ALastUsedIdInOtherCaseLogsTheRegisteredUserIn) {
    SetLastUsed("ALICE");
    ASSERT_TRUE(AutoLogin(state, "alice-pw", main));
    EXPECT_EQ(state.UserInfo.Id, "alice");
    EXPECT_EQ(state.DataFilePath, DataFile("alice"));
}

TEST_F(AutoLoginTest, FailsBeforeTheDataFileWithoutTouchingTheLogin) {
    struct Case {
        const char* what;
        std::string lastUsed, password;
    };
    const Case cases[] = {
        {"no password stored", "alice", ""},
        {"no last user", "", "alice-pw"},
        {"last user not registered", "carol", "alice-pw"},
    };
    for (const Case& c : cases) {
        SetLastUsed(c.lastUsed);
        // A new LoginState per case keeps one case's partial login from hiding what the next case
        // leaves behind.
        LoginState fresh;
        EXPECT_FALSE(AutoLogin(fresh, c.password, main)) << c.what;
        EXPECT_TRUE(fresh.UserInfo.Id.empty()) << c.what;
        EXPECT_TRUE(fresh.UserInfo.Pwd.empty()) << c.what;
        // main is shared by all cases, so a count still at 0 shows that none of the three ever set
        // the status.
        EXPECT_EQ(main.statusCalls, 0) << c.what;
    }
    EXPECT_TRUE(Shown().empty());
}

TEST_F(AutoLoginTest, FailsAtTheDataFileKeepingTheUserItWasSetTo) {
    // A header built with mark 0 and another signature gives a file that is not the program's own,
    // though it is written with alice's password.
    RecFileHeader foreign = MakeFileHeader(0);
    SetFieldText(foreign.Signature, RecFileHeader::SignatureSize, "Someone Else");
    std::string damaged;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string password;
    };
    const Case cases[] = {
        {"file missing", [&] { std::filesystem::remove(DataFile("alice")); }, "alice-pw"},
        {"password no longer right", [] {}, "old-pw"},
        {"foreign file", [&] { ASSERT_TRUE(WriteDataFile(DataFile("alice"), "alice-pw", {}, foreign, false)); },
         "alice-pw"},
        {"records cut off",
         [&] {
             const std::string bytes = ReadBytes(DataFile("alice"));
             // Cuts the last 100 bytes off the file so the records end early.
             WriteBytes(DataFile("alice"), bytes.substr(0, bytes.size() - 100));
         },
         "alice-pw"},
    };
    SetLastUsed("alice");
    // Every case starts from this copy, so one case's deletion or rewrite does not carry into the
    // next.
    const std::string original = ReadBytes(DataFile("alice"));
    for (const Case& c : cases) {
        WriteBytes(DataFile("alice"), original);
        c.arrange();
        LoginState fresh;
        EXPECT_FALSE(AutoLogin(fresh, c.password, main)) << c.what;
        EXPECT_EQ(fresh.UserInfo.Id, "alice") << c.what;
        // The password kept is the one passed in, even when it does not open the file.
        EXPECT_EQ(fresh.UserInfo.Pwd, c.password) << c.what;
        EXPECT_EQ(fresh.Config.Name, "Alice") << c.what;
        EXPECT_EQ(fresh.DataFilePath, DataFile("alice")) << c.what;
        EXPECT_EQ(fresh.SiteTable.Count(), 0) << c.what;
        EXPECT_EQ(main.statusCalls, 0) << c.what;
    }
}

// A file made with header mark 0 is read by AutoLogin, which must neither raise the mark nor
// rewrite a single byte of it.
TEST_F(AutoLoginTest, DoesNotRewriteAFileWithHeaderMarkZero) {
    AddUser("old", "old-pw", "Old", {"http://x.example/"}, 0);
    SetLastUsed("old");
    const std::string before = ReadBytes(DataFile("old"));
    ASSERT_TRUE(AutoLogin(state, "old-pw", main));
    EXPECT_EQ(state.FileHeader.HeaderMark, 0);
    EXPECT_EQ(ReadBytes(DataFile("old")), before);
}

} // namespace
