// Whole-file work: the checked reading of a foreign data file, the record-by-record writer, the save
// after an import or merge, the export target check, and merging with duplicates.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "FramedBlock.h"
#include "TempDir.h"
#include "uDataOperation.h"
#include "uSiteMerge.h"
#include "uSiteTransfer.h"

namespace {

// Every framed block is sealed with this password unless a case passes another one.
constexpr const char* Password = "source-pw";

// The description is derived from the address, so records also differ beyond their address field.
std::unique_ptr<RecSite> Site(std::string_view url, std::string_view id = "id", std::string_view pwd = "pw",
                              bool noPopup = false) {
    auto site = NewSite();
    site->setUrl(url);
    site->setId(id);
    site->setPwd(pwd);
    site->setDescription("about " + std::string(url));
    site->NoPopup = noPopup ? 1 : 0;
    return site;
}

// Frames a header from MakeFileHeader as a file's first block. The count is stored as given, even
// negative or huge, so that damaged files can be built.
std::string HeaderBlock(std::int32_t count, std::string_view password = Password) {
    RecFileHeader header = MakeFileHeader(count);
    return Frame(&header, sizeof header, password);
}

// Frames the whole RecSite, all sizeof(RecSite) bytes, as one record block.
std::string RecordBlock(std::string_view url, std::string_view password = Password) {
    auto site = Site(url);
    return Frame(site.get(), sizeof(RecSite), password);
}

// Returns the permission bits only; if stat fails, st stays zeroed and the result is 0.
unsigned Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

std::vector<std::string> Urls(const SiteTableList& table) {
    std::vector<std::string> urls;
    for (int i = 0; i < table.Count(); ++i)
        urls.push_back(table.At(i).url());
    return urls;
}

class SiteTransferTest : public ::testing::Test {
protected:
    TempDir dir;
};

// ReadSiteFile appends to the table it is given and fills in the header. The bytes after the
// counted records are never taken. TSiteFileReader walks the same file one record at a time. After
// two reads AtEnd is true, and a third ReadNext is refused as damaged instead of reading the tail.
TEST_F(SiteTransferTest, ReadsAWholeFileAsStoredAndIgnoresItsTail) {
    // A host address stays a host address: an import takes sites as they are stored.
    const std::string path = dir.File("in.pwd");
    WriteBytes(path, HeaderBlock(2) + RecordBlock("http://www.example.com") + RecordBlock("b.example/login") +
                         "leftover bytes of a longer file");
    RecFileHeader header{};
    SiteTableList sites;
    sites.Append(Site("already.there"));
    ASSERT_EQ(ReadSiteFile(path, Password, header, sites), TransferOk);
    EXPECT_EQ(header.RecordCount, 2);
    EXPECT_EQ(Urls(sites), (std::vector<std::string>{"already.there", "http://www.example.com", "b.example/login"}));

    TSiteFileReader reader;
    ASSERT_EQ(reader.Open(path, Password), TransferOk);
    EXPECT_EQ(reader.RecordCount(), 2);
    std::unique_ptr<RecSite> site;
    EXPECT_EQ(reader.ReadNext(site), TransferOk);
    EXPECT_EQ(reader.ReadNext(site), TransferOk);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadNext(site), TransferDamaged) << "no record behind the count";
}

TEST_F(SiteTransferTest, ADamagedFileIsNeverTakenInPart) {
    const std::string two = RecordBlock("a.example/1") + RecordBlock("a.example/2");
    RecFileHeader shortHeader = MakeFileHeader(1);
    const std::string headerAtRecordPlace = Frame(&shortHeader, sizeof shortHeader, Password);
    // damagedBlock is where reading stops, with 0 for the header and 1 for the first record.
    // Counts that cannot fit the file fail at the header itself. A count of 3 over two records
    // fails at block 3, the first one that is missing.
    const struct {
        const char* what;
        std::string bytes;
        int damagedBlock;
    } cases[] = {
        {"negative count", HeaderBlock(-1) + two, 0},
        {"count larger than the file can hold", HeaderBlock(1'000'000) + two, 0},
        {"a count beyond the blocks present (cut file)", HeaderBlock(3) + two, 3},
        {"a block running past the end", HeaderBlock(2) + two.substr(0, two.size() - 10), 2},
        {"a frame cut short", HeaderBlock(2) + RecordBlock("a.example/1") + "\x30\x00", 2},
        {"a payload of the wrong length", HeaderBlock(2) + RecordBlock("a.example/1") + headerAtRecordPlace, 2},
        {"a record under another password", HeaderBlock(2) + RecordBlock("a.example/1") +
                                                RecordBlock("a.example/2", "other-pw"), 2},
        {"a header cut short", HeaderBlock(0).substr(0, 20), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("damaged.pwd");
        WriteBytes(path, c.bytes);
        // The header, the table and block are preset. This shows that a failed read changes
        // neither of the first two, and that block was set by the reader itself.
        RecFileHeader header = MakeFileHeader(7);
        SiteTableList sites;
        sites.Append(Site("kept.example"));
        int block = -2;
        EXPECT_EQ(ReadSiteFile(path, Password, header, sites, &block), TransferDamaged);
        EXPECT_EQ(block, c.damagedBlock);
        EXPECT_EQ(Urls(sites), std::vector<std::string>{"kept.example"});
        EXPECT_EQ(header.RecordCount, 7) << "the caller's header stays as it was";
    }
}

// A header sealed under the right password but with one signature byte changed is reported as
// foreign, not as damaged.
TEST_F(SiteTransferTest, TellsAWrongPasswordAForeignFileAndAMissingOne) {
    const std::string good = dir.File("good.pwd");
    WriteBytes(good, HeaderBlock(0));
    RecFileHeader foreignHeader = MakeFileHeader(0);
    foreignHeader.Signature[0] = 'b';
    const std::string foreign = dir.File("foreign.pwd");
    WriteBytes(foreign, Frame(&foreignHeader, sizeof foreignHeader, Password));
    RecFileHeader header{};
    SiteTableList sites;
    EXPECT_EQ(ReadSiteFile(good, "wrong", header, sites), TransferWrongPassword);
    EXPECT_EQ(ReadSiteFile(foreign, Password, header, sites), TransferForeign);
    EXPECT_EQ(ReadSiteFile(dir.File("missing.pwd"), Password, header, sites), TransferCantOpen);
    // After the three failures, the good file, which holds no records, reads cleanly and adds
    // nothing to the table.
    EXPECT_EQ(ReadSiteFile(good, Password, header, sites), TransferOk);
    EXPECT_TRUE(sites.Empty());
}

// The writer leaves the target alone until Commit. A Commit one record short fails with
// FileWriteFailed. After a Write is refused for going past the count, Commit fails too. Either
// way, the earlier file's bytes remain. A successful Commit leaves the file with mode 0600.
TEST_F(SiteTransferTest, WriterPutsTheFileInPlaceOnlyWhenEveryRecordWasWritten) {
    const std::string path = dir.File("out.pwd");
    WriteBytes(path, "the previous export");
    SiteTableList sites;
    sites.Append(Site("a.example"));
    sites.Append(Site("b.example"));
    {
        TSiteFileWriter writer;
        ASSERT_TRUE(writer.Begin(path, "export-pw", MakeFileHeader(99), 2, false));
        ASSERT_TRUE(writer.Write(sites.At(0)));
        EXPECT_FALSE(writer.Commit()) << "one record short of the header's count";
        EXPECT_EQ(writer.Report().result, FileWriteFailed);
    }
    EXPECT_EQ(ReadBytes(path), "the previous export");
    {
        TSiteFileWriter writer;
        ASSERT_TRUE(writer.Begin(path, "export-pw", MakeFileHeader(99), 2, false));
        EXPECT_EQ(ReadBytes(path), "the previous export") << "nothing is visible before the commit";
        ASSERT_TRUE(writer.Write(sites.At(0)) && writer.Write(sites.At(1)));
        EXPECT_FALSE(writer.Write(sites.At(1))) << "no record beyond the count";
        EXPECT_FALSE(writer.Commit());
    }
    EXPECT_EQ(ReadBytes(path), "the previous export");
    {
        TSiteFileWriter writer;
        ASSERT_TRUE(writer.Begin(path, "export-pw", MakeFileHeader(99), 2, false));
        ASSERT_TRUE(writer.Write(sites.At(0)) && writer.Write(sites.At(1)));
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_EQ(Mode(path), 0600u);
    RecFileHeader header{};
    SiteTableList read;
    ASSERT_EQ(ReadSiteFile(path, "export-pw", header, read), TransferOk);
    EXPECT_EQ(header.RecordCount, 2) << "the header counts the records written";
    EXPECT_EQ(Urls(read), (std::vector<std::string>{"a.example", "b.example"}));
    // The same sites through the one-call writer give the same bytes.
    const std::string again = dir.File("again.pwd");
    RecFileHeader same = MakeFileHeader(99);
    ASSERT_TRUE(WriteDataFile(again, "export-pw", sites, same, false));
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));
}

// SetUp creates the data file and saves one record, old.example, into it, so each test can tell
// the old table and file from the new ones.
class TableSaveTest : public SiteTransferTest {
protected:
    void SetUp() override {
        state.UserInfo = {"master", "alice"};
        state.Config.SaveFolder = dir.Folder();
        state.DataFilePath = state.MakeDataFilePath();
        state.SiteTable.Append(Site("old.example"));
        ASSERT_TRUE(TDataOperation(state).CreateDataFile());
        ASSERT_TRUE(TDataOperation(state).SaveData());
    }
    SiteTableList NewTable() {
        SiteTableList sites;
        sites.Append(Site("new1.example"));
        sites.Append(Site("new2.example"));
        return sites;
    }
    LoginState state;
};

// TTableSave runs as Begin, one Step per record, then Finish. After the first of two Steps,
// neither the user's table nor the file has changed. Finish swaps in the new table and sets the
// header's mark and level to the current ones, replacing the source's 0 and 7.
TEST_F(TableSaveTest, TheNewTableBecomesTheUsersOnlyOnceTheFileIsInPlace) {
    RecFileHeader source = MakeFileHeader(2);
    source.HeaderMark = 0;
    source.HeaderLevel = 7;
    const std::string before = ReadBytes(state.DataFilePath);
    TTableSave save(state, NewTable(), source);
    ASSERT_TRUE(save.Begin());
    ASSERT_TRUE(save.Step());
    EXPECT_EQ(Urls(state.SiteTable), std::vector<std::string>{"old.example"});
    EXPECT_EQ(ReadBytes(state.DataFilePath), before);
    ASSERT_TRUE(save.Step());
    ASSERT_TRUE(save.AtEnd());
    ASSERT_TRUE(save.Finish());
    EXPECT_EQ(Urls(state.SiteTable), (std::vector<std::string>{"new1.example", "new2.example"}));
    EXPECT_EQ(state.FileHeader.HeaderMark, CurrentHeaderMark);
    EXPECT_EQ(state.FileHeader.HeaderLevel, CurrentHeaderLevel);
    // The file is what SaveData writes of the new table, and the next save goes through.
    const std::string saved = ReadBytes(state.DataFilePath);
    ASSERT_TRUE(TDataOperation(state).SaveData());
    EXPECT_EQ(ReadBytes(state.DataFilePath), saved);
}

// Letting a save go out of scope partway through writes nothing and swaps nothing.
TEST_F(TableSaveTest, ADroppedOrRefusedSaveLeavesFileAndTableAsTheyWere) {
    const std::string before = ReadBytes(state.DataFilePath);
    {
        TTableSave save(state, NewTable(), MakeFileHeader(0));
        ASSERT_TRUE(save.Begin());
        ASSERT_TRUE(save.Step());
    } // dropped: the user was logged out meanwhile
    EXPECT_EQ(ReadBytes(state.DataFilePath), before);
    EXPECT_EQ(Urls(state.SiteTable), std::vector<std::string>{"old.example"});

    // Another program rewrote the file since the login read it.
    LoginState other;
    other.UserInfo = state.UserInfo;
    other.DataFilePath = state.DataFilePath;
    RecFileHeader header{};
    ASSERT_TRUE(TDataOperation(other).LoadData(other.DataFilePath, "master", header));
    other.SiteTable.Append(Site("theirs.example"));
    ASSERT_TRUE(TDataOperation(other).SaveData());
    const std::string theirs = ReadBytes(state.DataFilePath);
    TTableSave save(state, NewTable(), MakeFileHeader(0));
    EXPECT_FALSE(save.Run());
    EXPECT_EQ(save.Report().result, FileChanged);
    EXPECT_EQ(ReadBytes(state.DataFilePath), theirs);
    EXPECT_EQ(Urls(state.SiteTable), std::vector<std::string>{"old.example"});
}

// SameFile resolves a file link, "..", and a directory link sub/up that points back to the folder.
// For two names not yet on disk it compares their resolved locations, so sub/up/alice.pwd.bak and
// alice.pwd.bak agree.
TEST_F(SiteTransferTest, SameFileFollowsLinksAndDotsAndNamesNotYetThere) {
    const std::string data = dir.File("alice.pwd");
    WriteBytes(data, "x");
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_symlink(data, dir.File("link.pwd"));
    std::filesystem::create_directory_symlink(dir.Folder(), dir.File("sub/up"));
    WriteBytes(dir.File("other.pwd"), "x");
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {data, data, true},
        {dir.File("link.pwd"), data, true},
        {dir.File("sub/../alice.pwd"), data, true},
        {dir.File("sub/up/alice.pwd"), data, true},
        {dir.File("sub/up/alice.pwd.bak"), dir.File("alice.pwd.bak"), true}, // neither there yet
        {dir.File("other.pwd"), data, false},
        {dir.File("alice.pwd.bak"), data, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// ---- Merging -----------------------------------------------------------------------------------------

TEST(SiteMergeTest, NewAddressesAreAddedAndDuplicatesFoundAmongThoseAddedToo) {
    // AddIfNew appends a record with a new address and returns -1. For an address already present
    // it returns that record's index and adds nothing, even when the match is a record the merge
    // itself just added.
    SiteTableList table;
    table.Append(Site("a.example"));
    EXPECT_EQ(AddIfNew(table, *Site("b.example")), -1);
    EXPECT_EQ(AddIfNew(table, *Site("A.EXAMPLE")), -1) << "addresses compare byte for byte";
    EXPECT_EQ(AddIfNew(table, *Site("b.example")), 1) << "a record added by the merge meets its twin";
    EXPECT_EQ(Urls(table), (std::vector<std::string>{"a.example", "b.example", "A.EXAMPLE"}));
}

TEST(SiteMergeTest, OverwriteAndNewNameKeepEveryByteOfTheIncomingRecord) {
    SiteTableList table;
    table.Append(Site("a.example", "old-id", "old-pw"));
    // The incoming record holds bytes above 0x7f, a control byte and a set flag. memcmp over the
    // whole RecSite checks that every byte was copied, not just the text.
    auto incoming = Site("a.example", "\xb1\xe8\xff", "\x81\x01pw", /*noPopup=*/true);
    incoming->Description[2000] = '\x7f'; // bytes behind the text's end travel too

    // OverwriteSite first checks that the position still holds the given address. Index 0 holds
    // a.example, not b.example, and index 1 is past the end of a one-record table.
    EXPECT_FALSE(OverwriteSite(table, 0, "b.example", *incoming)) << "the position no longer holds that address";
    EXPECT_FALSE(OverwriteSite(table, 1, "a.example", *incoming));
    ASSERT_TRUE(OverwriteSite(table, 0, "a.example", *incoming));
    EXPECT_EQ(std::memcmp(&table.At(0), incoming.get(), sizeof(RecSite)), 0);

    // AddRenamed appends a copy that differs only in its address, so the expected record is built
    // the same way and compared whole.
    ASSERT_EQ(AddRenamed(table, *incoming, "a.example/2"), RenameOk);
    RecSite expected = *incoming;
    expected.setUrl("a.example/2");
    EXPECT_EQ(std::memcmp(&table.At(1), &expected, sizeof(RecSite)), 0);
    EXPECT_EQ(table.At(1).NoPopup, 1);

    EXPECT_EQ(AddRenamed(table, *incoming, ""), RenameEmpty);
    EXPECT_EQ(AddRenamed(table, *incoming, "a.example/2"), RenameExists);
    // An address of UrlSize bytes is refused and one of UrlSize - 1 fits. Only the two successful
    // renames add records, which brings the count to 3.
    EXPECT_EQ(AddRenamed(table, *incoming, std::string(RecSite::UrlSize, 'u')), RenameTooLong);
    EXPECT_EQ(AddRenamed(table, *incoming, std::string(RecSite::UrlSize - 1, 'u')), RenameOk);
    EXPECT_EQ(table.Count(), 3);
}

// SuffixedUrl tries the bare suffix, then the suffix with 2, 3 and so on, and returns the first
// address not in the table: -copy and -copy2 are taken, so the result is -copy3. It returns empty
// when even the bare suffix makes the address too long, as UrlSize - 3 plus five bytes does.
TEST(SiteMergeTest, SuffixedUrlTakesTheFirstFreeNumberThatFits) {
    SiteTableList table;
    table.Append(Site("a.example"));
    table.Append(Site("a.example-copy"));
    table.Append(Site("a.example-copy2"));
    EXPECT_EQ(SuffixedUrl(table, "a.example", "-copy"), "a.example-copy3");
    EXPECT_EQ(SuffixedUrl(table, "b.example", "-copy"), "b.example-copy");
    EXPECT_EQ(SuffixedUrl(table, std::string(RecSite::UrlSize - 3, 'u'), "-copy"), "");
}

} // namespace
