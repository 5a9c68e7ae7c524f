// The one way every form meets a refused save of the user's data file.
#include "StartupFixture.h"
#include "uSaveRefusal.h"

namespace {

class SaveRefusal : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AddUser("alice", "alice-pw", "Alice", {"http://a.example/"});
        LogIn("alice", "alice-pw");
    }
    // The user's own change: a site added in the main window, saved at once.
    SaveReport AddAndSave(const std::string& url) {
        auto site = NewSite();
        site->setUrl(url);
        state.SiteTable.Append(std::move(site));
        SaveReport report;
        TDataOperation(state).SaveData(&report);
        return report;
    }
    std::vector<std::string> TableUrls() const {
        std::vector<std::string> urls;
        for (int i = 0; i < state.SiteTable.Count(); ++i)
            urls.push_back(state.SiteTable.At(i).url());
        return urls;
    }
};

TEST_F(SaveRefusal, AChangeByAnotherProgramIsSaidAndTheFileReadAgain) {
    AnotherProgramAdds("http://other.example/");
    const std::string theirs = ReadBytes(DataFile("alice"));
    const SaveReport report = AddAndSave("http://mine.example/");
    ASSERT_EQ(report.result, FileChanged);

    EXPECT_TRUE(HandleRefusedSave(state, "FVorkey", report));
    EXPECT_EQ(Shown(), std::vector<std::string>{"FVorkey/msgErrorFileChanged/16"});
    EXPECT_EQ(ReadBytes(DataFile("alice")), theirs);
    EXPECT_EQ(TableUrls(), (std::vector<std::string>{"http://a.example/", "http://other.example/"}))
        << "the login shows the file as it is; the user redoes their change";

    // Redone, it saves, and both changes are in the file.
    ASSERT_EQ(AddAndSave("http://mine.example/").result, FileOk);
    int count = 0;
    EXPECT_TRUE(Opens(DataFile("alice"), "alice-pw", nullptr, &count));
    EXPECT_EQ(count, 3);
}

TEST_F(SaveRefusal, AFileThatNoLongerOpensIsNeverOverwritten) {
    AnotherProgramAdds("http://other.example/", "their-new-pw");
    const std::string theirs = ReadBytes(DataFile("alice"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SaveReport report = AddAndSave("http://mine.example/");
        ASSERT_EQ(report.result, FileChanged) << attempt;
        EXPECT_TRUE(HandleRefusedSave(state, "FVorkey", report));
        EXPECT_EQ(Shown(), std::vector<std::string>{"FVorkey/msgErrorFileChanged/16"});
        EXPECT_EQ(ReadBytes(DataFile("alice")), theirs) << attempt;
    }
}

TEST_F(SaveRefusal, AReadOnlyFileIsSaidAndOtherFailuresAreTheCallers) {
    std::filesystem::permissions(DataFile("alice"), std::filesystem::perms::owner_read);
    SaveReport report = AddAndSave("http://mine.example/");
    ASSERT_EQ(report.result, FileReadOnly);
    EXPECT_TRUE(HandleRefusedSave(state, "FCngPwd", report));
    EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgErrorFileReadOnly/16"});
    EXPECT_EQ(state.SiteTable.Count(), 2) << "the table stays as the user left it";

    for (const FileResult result : {FileOk, FileCantOpen, FileBusy, FileOwnerLost, FileWriteFailed}) {
        EXPECT_FALSE(HandleRefusedSave(state, "FVorkey", SaveReport{result, 0})) << result;
        EXPECT_TRUE(Shown().empty()) << result;
    }
}

} // namespace
