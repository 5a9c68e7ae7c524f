/*
 * Tests the site table and the data operations around it: lookup by page or address, deleting by
 * address or by position with a save, sorting with a save, and clearing. Each test gets a fresh
 * data file in its own temporary folder, for user alice with password "master". Several tests
 * reload that file into a separate LoginState to check what reached disk.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "uDataOperation.h"

namespace {

// Builds a record with only an address and a description set; every other field stays as NewSite
// leaves it.
std::unique_ptr<RecSite> Site(std::string_view url, std::string_view description = "") {
    auto site = NewSite();
    site->setUrl(url);
    site->setDescription(description);
    return site;
}

class SiteTableTest : public ::testing::Test {
protected:
    // The save folder must be set before MakeDataFilePath builds the path from it, and the path
    // must exist before CreateDataFile writes there.
    void SetUp() override {
        state.UserInfo = {"master", "alice"};
        state.Config.SaveFolder = dir.Folder();
        state.Config.CreateBackup = false;
        state.DataFilePath = state.MakeDataFilePath();
        ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    }
    void Add(std::string_view url, std::string_view description = "") { state.SiteTable.Append(Site(url, description)); }
    // Returns the addresses in table order, so a test can compare the whole order at once.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (int i = 0; i < state.SiteTable.Count(); ++i)
            urls.push_back(state.SiteTable.At(i).url());
        return urls;
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (int i = 0; i < state.SiteTable.Count(); ++i)
            ids.push_back(state.SiteTable.At(i).id());
        return ids;
    }

    TempDir dir;
    LoginState state;
};

TEST_F(SiteTableTest, PageLookupPrefersTheExactAddressWhereverItStands) {
    Add("EXAMPLE.COM");
    Add("http://www.example.com/login.html");
    Add("example.org");
    const TDataOperation op(state);
    EXPECT_EQ(op.FindPage("http://www.example.com/login.html"), 1);
    EXPECT_EQ(op.FindPage("http://www.example.com/"), 0);
    EXPECT_EQ(op.FindPage("http://www.example.org/"), -1) << "a lower-case Url never matches a domain key";
    EXPECT_EQ(op.FindPage("example.org"), 2);
    EXPECT_EQ(op.FindSite("example.com"), -1) << "comparison is case-sensitive";
}

// Addresses fill a fixed 2048-byte field. A field filled to the end still compares equal to the
// same 2048 bytes, while any longer query never matches.
TEST_F(SiteTableTest, FindSiteEdgeCases) {
    const TDataOperation op(state);
    EXPECT_EQ(op.FindSite(""), -1) << "empty table";
    Add("a");
    Add("");
    Add(std::string(2048, 'u'));
    // The empty query finds the record with the empty address at 1, not the first record.
    EXPECT_EQ(op.FindSite(""), 1);
    EXPECT_EQ(op.FindSite(std::string(2048, 'u')), 2) << "a full field has no terminator";
    EXPECT_EQ(op.FindSite(std::string(2047, 'u')), -1);
    EXPECT_EQ(op.FindSite("a "), -1) << "no trimming";
    EXPECT_EQ(op.FindSite(std::string("a\0", 2)), -1) << "a field's text ends at its zero; the text's does not";
    EXPECT_EQ(op.FindSite(std::string(2049, 'u')), -1);
}

// Of the two "dup" records, the one at index 0 goes; the later one, now at 1, keeps id "second".
// The reloaded header counts 2 records, so the delete was saved.
TEST_F(SiteTableTest, DeleteSiteRemovesTheFirstMatchAndSaves) {
    Add("dup");
    state.SiteTable.At(0).setId("first");
    Add("other");
    Add("dup");
    state.SiteTable.At(2).setId("second");
    TDataOperation op(state);
    ASSERT_TRUE(op.DeleteSite("dup"));
    EXPECT_EQ(Urls(), (std::vector<std::string>{"other", "dup"}));
    EXPECT_EQ(state.SiteTable.At(op.FindSite("dup")).id(), "second");

    LoginState reread;
    RecFileHeader header{};
    ASSERT_TRUE(TDataOperation(reread).LoadData(state.DataFilePath, "master", header));
    EXPECT_EQ(header.RecordCount, 2);

    const std::string before = ReadBytes(state.DataFilePath);
    EXPECT_FALSE(op.DeleteSite("missing"));
    EXPECT_EQ(ReadBytes(state.DataFilePath), before) << "nothing written for a missing URL";
}

// Removing the data file makes the save fail. DeleteSite then returns false, but its removal from
// memory stands, unlike DeleteSiteAt below, which puts the record back.
TEST_F(SiteTableTest, DeleteSiteReportsAFailedSave) {
    Add("x");
    std::filesystem::remove(state.DataFilePath);
    EXPECT_FALSE(TDataOperation(state).DeleteSite("x"));
    EXPECT_EQ(state.SiteTable.Count(), 0) << "the record is gone from memory even when the save fails";
}

// Of several records with one address, the one at the position given goes; a position that no longer
// holds that address changes nothing, and a failed save puts the record back where it was.
TEST_F(SiteTableTest, DeleteSiteAtRemovesTheRecordAtItsPositionOnlyWhenItHasTheAddress) {
    Add("dup");
    Add("other");
    Add("dup");
    for (int i = 0; i < 3; ++i)
        state.SiteTable.At(i).setId("id" + std::to_string(i));
    TDataOperation op(state);
    const std::string before = ReadBytes(state.DataFilePath);
    const struct {
        int index;
        const char* url;
    } refused[] = {{1, "dup"}, {0, "other"}, {-1, "dup"}, {3, "dup"}, {2, "du"}};
    for (const auto& c : refused) {
        EXPECT_FALSE(op.DeleteSiteAt(c.index, c.url)) << c.index << " " << c.url;
        EXPECT_EQ(Ids(), (std::vector<std::string>{"id0", "id1", "id2"})) << c.index << " " << c.url;
    }
    EXPECT_EQ(ReadBytes(state.DataFilePath), before) << "nothing written for a refused position";

    // The record at 2 goes, not the first "dup" at 0, and the optional report receives the save's
    // result.
    SaveReport report;
    ASSERT_TRUE(op.DeleteSiteAt(2, "dup", &report));
    EXPECT_EQ(report.result, FileOk);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"id0", "id1"}));
    LoginState reread;
    RecFileHeader header{};
    ASSERT_TRUE(TDataOperation(reread).LoadData(state.DataFilePath, "master", header));
    ASSERT_EQ(reread.SiteTable.Count(), 2);
    EXPECT_EQ(reread.SiteTable.At(0).id(), "id0");
    EXPECT_EQ(reread.SiteTable.At(1).id(), "id1");

    // The save fails: the record is back at its position, as the file still holds it.
    std::filesystem::remove(state.DataFilePath);
    // Index 0 now holds "dup", so the delete goes ahead, then is undone when the save fails.
    EXPECT_FALSE(op.DeleteSiteAt(0, "dup", &report));
    EXPECT_NE(report.result, FileOk);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"id0", "id1"}));
}

// Passing false sorts by description. A comes first, and the two equal Bs come out reversed from
// how they were added, which a stable sort would not do.
TEST_F(SiteTableTest, SortIsByteWiseAndUnstableLikeAnExchangeSort) {
    Add("b", "B");
    state.SiteTable.At(0).setId("first");
    Add("c", "B");
    state.SiteTable.At(1).setId("second");
    Add("a", "A");
    state.SiteTable.At(2).setId("third");
    SortSiteTable(state, false);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"third", "second", "first"}));

    state.SiteTable.Clear();
    // Sorting by address (true) compares unsigned bytes. The empty address comes first, Zet comes
    // before Zeta, upper case comes before lower, and the address starting with a byte above 0x7f
    // comes after '~'.
    for (const char* url : {"alpha", "\xb0\xa1", "Zeta", "", "Zet", "~"})
        Add(url);
    SortSiteTable(state, true);
    EXPECT_EQ(Urls(), (std::vector<std::string>{"", "Zet", "Zeta", "alpha", "~", "\xb0\xa1"}));

    LoginState reread;
    RecFileHeader header{};
    ASSERT_TRUE(TDataOperation(reread).LoadData(state.DataFilePath, "master", header)) << "sorting saves";
    EXPECT_EQ(reread.SiteTable.Count(), 6);
    EXPECT_EQ(reread.SiteTable.At(5).url(), "\xb0\xa1");
}

// The table is saved with one record, then emptied only in memory. Sorting the empty table still
// writes the file, so the reload counts 0.
TEST_F(SiteTableTest, SortSavesEvenAnEmptyTable) {
    Add("x");
    ASSERT_TRUE(TDataOperation(state).SaveData());
    state.SiteTable.Clear();
    SortSiteTable(state, true);
    LoginState reread;
    RecFileHeader header{};
    ASSERT_TRUE(TDataOperation(reread).LoadData(state.DataFilePath, "master", header));
    EXPECT_EQ(header.RecordCount, 0);
}

// Replace puts the new record at the old one's position and leaves the others where they were.
TEST_F(SiteTableTest, ClearAndReplace) {
    Add("a");
    Add("b");
    state.SiteTable.Replace(0, Site("c"));
    EXPECT_EQ(Urls(), (std::vector<std::string>{"c", "b"}));
    ClearSiteTable(state);
    EXPECT_TRUE(state.SiteTable.Empty());
}

} // namespace
