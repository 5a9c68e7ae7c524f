/*
 * Tests how the user list is read from the settings file into the login state, how login IDs are
 * compared and looked up, and how the login status text is built. The StartupTest fixture supplies
 * the state, the settings file path Ini(), WriteBytes for its contents and Shown() for the
 * messages shown so far. A missing file leaves the list as it was, and section names replace the
 * list in file order.
 */
#include "StartupFixture.h"
#include "uUserList.h"

namespace {

using UserList = StartupTest;

// Removing the file makes IsUserListEmpty report true while the stale list stays and no message is
// shown. ReadUserList with a dialog section, tested below, reports the same case.
TEST_F(UserList, EmptyWithoutSettingsFileLeavesTheListAndShowsNothing) {
    std::filesystem::remove(Ini());
    state.UserList = {"kept"};
    EXPECT_TRUE(IsUserListEmpty(state));
    EXPECT_EQ(state.UserList, std::vector<std::string>{"kept"});
    EXPECT_TRUE(Shown().empty());
}

// With the file the fixture starts with, the stale entry is cleared. After the write, section
// names keep their file order and their case, and keys under a section add no entries.
TEST_F(UserList, SectionNamesInFileOrderReplaceTheList) {
    state.UserList = {"stale"};
    EXPECT_TRUE(IsUserListEmpty(state));
    EXPECT_TRUE(state.UserList.empty());

    WriteBytes(Ini(), "[zed]\nName=z\n[alice]\n[Bob]\nName=b\n");
    EXPECT_FALSE(IsUserListEmpty(state));
    EXPECT_EQ(state.UserList, (std::vector<std::string>{"zed", "alice", "Bob"}));
}

TEST_F(UserList, ReadingForADialogReportsAMissingFileUnderTheDialogsSection) {
    std::filesystem::remove(Ini());
    state.UserList = {"kept"};
    EXPECT_FALSE(ReadUserList(state, "FStart"));
    // The entry shown is read as section/key/number, so the missing file is reported under the
    // dialog's section that was passed in.
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorReadList/16"});
    EXPECT_EQ(state.UserList, std::vector<std::string>{"kept"});
}

struct IdCase {
    std::string a, b;
    bool sameLogin, sameAscii;
};

// SameLoginId folds the case of any letter, and SameAsciiFoldedId folds only ASCII letters, so the
// sigma pair is the one case where they disagree. A trailing space or any other differing byte
// fails both.
TEST(UserIds, LoginIdsIgnoreCaseOfEveryLetterTheByteComparisonOnlyOfAsciiLetters) {
    const IdCase cases[] = {
        {"alice", "alice", true, true},
        {"alice", "ALICE", true, true},
        {"Kim.Lee_7", "kim.lee_7", true, true},
        {"alice", "alicf", false, false},
        {"alice", "alice ", false, false},
        {"", "", true, true},
        // Greek capital and small sigma: one letter for a login, two for the byte comparison.
        {Cp("Σοφια"), Cp("σοφια"), true, false},
        // Hangul has no case; the same bytes are the same ID.
        {Cp("김철수"), Cp("김철수"), true, true},
        {Cp("김철수"), Cp("김철호"), false, false},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(SameLoginId(c.a, c.b), c.sameLogin) << c.a << " / " << c.b;
        EXPECT_EQ(SameAsciiFoldedId(c.a, c.b), c.sameAscii) << c.a << " / " << c.b;
    }
    const std::vector<std::string> list = {"bob", Cp("Σοφια"), "ALICE"};
    // FindLoginId returns the index of the first case-insensitive match, or -1 when none matches.
    // The Greek entry is found through its other case at index 1.
    EXPECT_EQ(FindLoginId(list, "alice"), 2);
    EXPECT_EQ(FindLoginId(list, Cp("σοφια")), 1);
    EXPECT_EQ(FindLoginId(list, "Bob"), 0);
    EXPECT_EQ(FindLoginId(list, "carol"), -1);
}

TEST_F(UserList, StatusTextIsTheKeysTextWithIdAndName) {
    state.UserInfo.Id = "alice";
    state.Config.Name = Cp("앨리스");
    // Different sections and key spellings both give the ID followed by the name in parentheses
    // and the suffix.
    EXPECT_EQ(LoginStatusText(state, "FStart", "StatusInfo"), Cp("alice(앨리스)님"));
    EXPECT_EQ(LoginStatusText(state, "FNewUser", "statusInfo"), Cp("alice(앨리스)님"));
}

} // namespace
