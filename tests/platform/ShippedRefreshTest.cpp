#include "PlatformTestEnv.h"
#include "uShippedRefresh.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A shipped folder and a home laid out from it, as the first start leaves them.
class ShippedRefreshTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(shipped_ + "Language");
        std::filesystem::create_directories(home_ + "Language");
        Ship("Language/English.ini", "[FVorkey]\nTitle=Vorkey\n");
        Ship("Language/Korean.ini", "[FVorkey]\nTitle=\xba\xb8\xb0\xfc\n");
        Ship("vorkey_help.html", "<p>help</p>");
        WriteBytes(home_ + "Vorkey.ini", "");
        for (const char* name : {"Language/English.ini", "Language/Korean.ini", "vorkey_help.html"})
            WriteBytes(home_ + name, ReadBytes(shipped_ + name));
    }
    void Ship(const std::string& name, const std::string& bytes) { WriteBytes(shipped_ + name, bytes); }
    ShippedRefresh Refresh() { return RefreshShippedFiles(home_, shipped_); }

    TempDir dir_;
    const std::string shipped_ = dir_.Folder() + "shipped/";
    const std::string home_ = dir_.Folder() + "home/";
};

TEST_F(ShippedRefreshTest, AnUpgradeReplacesTheProgramsOwnCopiesAndKeepsTheUsersEdits) {
    // The first start records the files as the program's own and changes nothing.
    ShippedRefresh first = Refresh();
    EXPECT_EQ(first.added, Names{});
    EXPECT_EQ(first.replaced, Names{});
    EXPECT_EQ(first.kept, Names{});
    ASSERT_TRUE(std::filesystem::exists(home_ + ".shipped"));
    EXPECT_EQ(FileMode(home_ + ".shipped"), 0644u);

    // The user edits the Korean file; the next version ships new texts in every file and a new language.
    ::chmod((home_ + "Language/English.ini").c_str(), 0640);
    WriteBytes(home_ + "Language/Korean.ini", "[FVorkey]\nTitle=mine\n");
    Ship("Language/English.ini", "[FVorkey]\nTitle=Vorkey\nNewKey=new\n");
    Ship("Language/Korean.ini", "[FVorkey]\nTitle=\xba\xb8\xb0\xfc\nNewKey=new\n");
    Ship("Language/Japanese.ini", "[FVorkey]\nTitle=Vorkey\n");
    Ship("vorkey_help.html", "<p>more help</p>");
    ShippedRefresh upgrade = Refresh();
    EXPECT_EQ(upgrade.added, Names{"Language/Japanese.ini"});
    EXPECT_EQ(upgrade.replaced, (Names{"Language/English.ini", "vorkey_help.html"}));
    EXPECT_EQ(upgrade.kept, Names{"Language/Korean.ini"});
    for (const char* name : {"Language/English.ini", "Language/Japanese.ini", "vorkey_help.html"})
        EXPECT_EQ(ReadBytes(home_ + name), ReadBytes(shipped_ + name)) << name;
    EXPECT_EQ(ReadBytes(home_ + "Language/Korean.ini"), "[FVorkey]\nTitle=mine\n");
    EXPECT_EQ(FileMode(home_ + "Language/English.ini"), 0640u);
    EXPECT_EQ(FileMode(home_ + "Language/Japanese.ini"), 0644u);

    // The edited file stays the user's through later versions too.
    Ship("Language/Korean.ini", "[FVorkey]\nTitle=\xba\xb8\xb0\xfc\nNewKey=new\nOther=x\n");
    ShippedRefresh later = Refresh();
    EXPECT_EQ(later.replaced, Names{});
    EXPECT_EQ(later.kept, Names{"Language/Korean.ini"});
    EXPECT_EQ(ReadBytes(home_ + "Language/Korean.ini"), "[FVorkey]\nTitle=mine\n");
}

// Without a record (a home laid out by an older version) nothing that differs is known to be the
// program's own, so it stays; a file equal to the shipped one joins the record.
TEST_F(ShippedRefreshTest, AHomeWithoutARecordKeepsEveryFileThatDiffers) {
    WriteBytes(home_ + "Language/English.ini", "[FVorkey]\nTitle=older\n");
    const ShippedRefresh done = Refresh();
    EXPECT_EQ(done.kept, Names{"Language/English.ini"});
    EXPECT_EQ(ReadBytes(home_ + "Language/English.ini"), "[FVorkey]\nTitle=older\n");
    const std::string record = ReadBytes(home_ + ".shipped");
    EXPECT_EQ(record.find("Language/English.ini"), std::string::npos) << record;
    EXPECT_NE(record.find(" Language/Korean.ini\n"), std::string::npos) << record;
    EXPECT_NE(record.find(" vorkey_help.html\n"), std::string::npos) << record;
}

TEST_F(ShippedRefreshTest, WhatIsNotAPlainFileOrNotAHomeIsLeftAlone) {
    Refresh();
    Ship("Language/English.ini", "[FVorkey]\nTitle=new\n");
    // A link the user put in place of a language file stays a link.
    std::filesystem::remove(home_ + "Language/English.ini");
    WriteBytes(dir_.Folder() + "elsewhere.ini", "[FVorkey]\nTitle=Vorkey\n");
    std::filesystem::create_symlink(dir_.Folder() + "elsewhere.ini", home_ + "Language/English.ini");
    EXPECT_EQ(Refresh().kept, Names{"Language/English.ini"});
    EXPECT_TRUE(std::filesystem::is_symlink(home_ + "Language/English.ini"));
    EXPECT_EQ(ReadBytes(dir_.Folder() + "elsewhere.ini"), "[FVorkey]\nTitle=Vorkey\n");

    // A home without its settings file, or without its language folder, is not touched at all.
    std::filesystem::remove(home_ + "Vorkey.ini");
    std::filesystem::remove(home_ + "vorkey_help.html");
    const ShippedRefresh noSettings = Refresh();
    EXPECT_TRUE(noSettings.added.empty() && noSettings.replaced.empty() && noSettings.kept.empty());
    EXPECT_FALSE(std::filesystem::exists(home_ + "vorkey_help.html"));
    WriteBytes(home_ + "Vorkey.ini", "");
    std::filesystem::remove_all(home_ + "Language");
    EXPECT_TRUE(Refresh().added.empty());
    EXPECT_FALSE(std::filesystem::exists(home_ + "Language"));
}

TEST_F(ShippedRefreshTest, ADamagedRecordCountsAsNoRecord) {
    Refresh();
    WriteBytes(home_ + ".shipped", "garbage\nzz Language/English.ini\n" + std::string(64, 'g') + " vorkey_help.html\n");
    WriteBytes(home_ + "Language/English.ini", "[FVorkey]\nTitle=edited\n");
    EXPECT_EQ(Refresh().kept, Names{"Language/English.ini"});
    EXPECT_EQ(ReadBytes(home_ + "Language/English.ini"), "[FVorkey]\nTitle=edited\n");
}

} // namespace
