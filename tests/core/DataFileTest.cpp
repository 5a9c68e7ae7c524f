/*
 * Tests how TDataOperation writes, checks and loads a login's data file, and how a failed save
 * leaves the old file as it was. A fixture points a LoginState at a fresh temporary folder with
 * backups off. Tests then build files with CreateDataFile and SaveData, or assemble them block by
 * block with Frame, and read them back with CheckDataFile, ReadHeader or LoadData. Reference files
 * from the test data folder fix the exact bytes. Crafted files check that a wrong password, a
 * foreign signature, a cut or misplaced block and a file held open are each reported separately,
 * and that a failed load leaves the site table unchanged.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

#include "FramedBlock.h"
#include "TempDir.h"
#include "uDataOperation.h"
#include "uFileOperation.h"
#include "uKiv.h"

namespace {

// The password every block in these tests is framed with, unless a test passes another.
constexpr const char* Password = "master-pw";

// Reads a reference file, byte for byte, from the test data folder whose path the build supplies.
std::string Fixture(const std::string& name) { return ReadBytes(std::string(VORKEY_TEST_DATA) + "/" + name); }

// Answers only the permission bits; the result of stat is not checked, so a missing file reads as
// mode 0 from the zeroed struct.
unsigned Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Builds one site record through its setters; NoPopup is set to the integer 1 or 0.
std::unique_ptr<RecSite> Site(std::string_view url, std::string_view id, std::string_view pwd,
                              std::string_view description, bool noPopup) {
    auto site = NewSite();
    site->setUrl(url);
    site->setId(id);
    site->setPwd(pwd);
    site->setDescription(description);
    site->NoPopup = noPopup ? 1 : 0;
    return site;
}

class DataFileTest : public ::testing::Test {
protected:
    // The data file path is made last, after the user and the save folder are set; as the folder
    // listings in the other tests show, the file lands in that folder as alice.pwd.
    void SetUp() override {
        state.UserInfo = {Password, "alice"};
        state.Config.SaveFolder = dir.Folder();
        // Backups stay off unless a test turns them on, so the temporary folder holds only the
        // data file.
        state.Config.CreateBackup = false;
        state.DataFilePath = state.MakeDataFilePath();
    }
    // The three sites of the reference fixture.
    void AddReferenceSites() {
        // The order and every byte of these three sites match the reference file, and later tests
        // compare them to loaded sites by index.
        state.SiteTable.Append(Site("http://www.example.com/login.html", "alice", "s3cret!", "Example login", false));
        // Raw non-ASCII bytes in the id and description, and a password holding 0xFF and 0x01,
        // must come back unchanged.
        state.SiteTable.Append(Site("EXAMPLE.CO.KR", "\xb1\xe8\xc3\xb6\xbc\xf6", "pw\xff\x01",
                                    "\xc7\xd1\xb1\xdb \xbb\xe7\xc0\xcc\xc6\xae", true));
        // A site with every field empty must also be written and read back as a full record.
        state.SiteTable.Append(Site("", "", "", "", false));
    }
    // Loads into the given state and answers only the report: LoadData's bool and the header are
    // dropped, so callers look at result, damagedBlock and the table's count.
    LoadReport Load(LoginState& into, const std::string& path, std::string_view password = Password) {
        LoadReport report;
        RecFileHeader header{};
        TDataOperation(into).LoadData(path, password, header, &report);
        return report;
    }

    TempDir dir;
    // The state shared by every step of one test; each TDataOperation is a temporary built over
    // it.
    LoginState state;
};

// CreateDataFile alone gives the header-only file, and a save of the reference sites must then
// reproduce the reference bytes exactly, with mode 0600.
TEST_F(DataFileTest, WritesFilesByteIdenticalToTheReferenceModel) {
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    EXPECT_EQ(ReadBytes(state.DataFilePath), Fixture("new_user.pwd")) << "a new user's file is the header alone";
    AddReferenceSites();
    ASSERT_TRUE(TDataOperation(state).SaveData());
    EXPECT_EQ(ReadBytes(state.DataFilePath), Fixture("alice.pwd"));
    EXPECT_EQ(Mode(state.DataFilePath), 0600u);
}

TEST_F(DataFileTest, ReadsTheReferenceFile) {
    // A separate state reads the copied reference, so nothing from the fixture's table can leak
    // into the result.
    WriteBytes(state.DataFilePath, Fixture("alice.pwd"));
    LoginState other;
    RecFileHeader header{};
    // CheckDataFile fills the header without loading any site.
    ASSERT_EQ(TDataOperation(other).CheckDataFile(state.DataFilePath, Password, header), CheckValid);
    EXPECT_EQ(header.RecordCount, 3);
    EXPECT_EQ(header.HeaderMark, 1);
    EXPECT_EQ(header.HeaderLevel, 3);
    ASSERT_EQ(Load(other, state.DataFilePath).result, LoadOk);
    ASSERT_EQ(other.SiteTable.Count(), 3);
    // The fixture's table is filled only now, to serve as the expected records.
    AddReferenceSites();
    // memcmp over the whole RecSite compares every byte of each record, including the bytes after
    // each string's end, not only the strings.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&other.SiteTable.At(i), &state.SiteTable.At(i), sizeof(RecSite)), 0) << i;
}

TEST_F(DataFileTest, WrongPasswordForeignAndDamagedAreToldApart) {
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    RecFileHeader header{};
    TDataOperation op(state);
    EXPECT_EQ(op.CheckDataFile(state.DataFilePath, Password, header), CheckValid);
    // A wrong password and a missing file both answer CheckUnreadable; only the foreign and
    // damaged files below get answers of their own.
    EXPECT_EQ(op.CheckDataFile(state.DataFilePath, "wrong", header), CheckUnreadable);
    EXPECT_FALSE(op.ReadHeader(state.DataFilePath, "wrong", header));
    EXPECT_EQ(op.CheckDataFile(dir.File("missing.pwd"), Password, header), CheckUnreadable);

    // Each signature differs from the expected one by a trailing space, by case, by one missing
    // letter, or by being empty. The framing and password are valid, so only the signature
    // comparison can turn these files away.
    for (const char* signature : {"Brenmar Vorkey ", "brenmar vorkey", "Brenmar Vorke", ""}) {
        RecFileHeader foreign = MakeFileHeader(0);
        SetFieldText(foreign.Signature, RecFileHeader::SignatureSize, signature);
        WriteBytes(dir.File("foreign.pwd"), Frame(&foreign, sizeof foreign, Password));
        EXPECT_EQ(op.CheckDataFile(dir.File("foreign.pwd"), Password, header), CheckForeign) << signature;
    }

    const std::string good = ReadBytes(state.DataFilePath);
    // A valid file one byte short already counts as damaged.
    WriteBytes(dir.File("cut.pwd"), good.substr(0, good.size() - 1));
    EXPECT_EQ(op.CheckDataFile(dir.File("cut.pwd"), Password, header), CheckDamaged);
    // A valid frame holding a whole record where the header belongs is refused by its payload
    // length, as is the 300-byte payload below.
    const std::string record(sizeof(RecSite), 'x');
    WriteBytes(dir.File("big.pwd"), Frame(record.data(), sizeof(RecSite), Password));
    EXPECT_EQ(op.CheckDataFile(dir.File("big.pwd"), Password, header), CheckDamaged) << "record payload as header";
    const std::string odd(300, 'x');
    WriteBytes(dir.File("odd.pwd"), Frame(odd.data(), 300, Password));
    EXPECT_EQ(op.CheckDataFile(dir.File("odd.pwd"), Password, header), CheckDamaged) << "payload length 300";
    // Byte 1 is raised to 0x7F inside the first block's stored size, so that size runs past the
    // end of a file that is otherwise intact.
    std::string longFrame = good;
    longFrame[1] = 0x7F;
    WriteBytes(dir.File("long.pwd"), longFrame);
    EXPECT_EQ(op.CheckDataFile(dir.File("long.pwd"), Password, header), CheckDamaged) << "S beyond the file";
}

TEST_F(DataFileTest, LoadNormalisesHostAddressesAndSkipsOtherPasswords) {
    // The header claims four records with mark 0; the second record is framed with another
    // password, and stray bytes follow the fourth block.
    RecFileHeader header = MakeFileHeader(4);
    header.HeaderMark = 0;
    const auto a = Site("http://www.example.com", "a", "", "", false);
    const auto b = Site("http://www.example.com/x", "b", "", "", false);
    const auto c = Site("EXAMPLE.NET", "c", "", "", false);
    const auto d = Site("http://localhost", "d", "", "", false);
    // The header's count decides how many blocks are read, so the tail after the fourth block is
    // never touched and does not make the file damaged.
    std::string file = Frame(&header, sizeof header, Password) + Frame(a.get(), sizeof(RecSite), Password) +
                       Frame(b.get(), sizeof(RecSite), "someone else") + Frame(c.get(), sizeof(RecSite), Password) +
                       Frame(d.get(), sizeof(RecSite), Password) + std::string("tail bytes never read");
    WriteBytes(state.DataFilePath, file);

    RecFileHeader read{};
    LoadReport report;
    ASSERT_TRUE(TDataOperation(state).LoadData(state.DataFilePath, Password, read, &report));
    EXPECT_EQ(read.HeaderMark, 0) << "a mark of 0 loads normally";
    // The record under another password is counted as skipped and does not fail the load, which
    // leaves three sites.
    EXPECT_EQ(report.skipped, 1);
    ASSERT_EQ(state.SiteTable.Count(), 3);
    EXPECT_EQ(state.SiteTable.At(0).url(), "EXAMPLE.COM");
    EXPECT_EQ(state.SiteTable.At(1).url(), "EXAMPLE.NET");
    EXPECT_EQ(state.SiteTable.At(2).url(), "HTTP://LOCALHOST") << "no dot: ExtractHost equals the text";

    // The header that was read goes into the state, as a load followed by a save would leave it.
    state.FileHeader = read;
    ASSERT_TRUE(TDataOperation(state).SaveData());
    RecFileHeader again{};
    ASSERT_TRUE(TDataOperation(state).ReadHeader(state.DataFilePath, Password, again));
    // The save writes mark 1 whatever mark was read, and drops the skipped record and the tail.
    EXPECT_EQ(again.HeaderMark, 1) << "a save writes mark 1";
    EXPECT_EQ(again.RecordCount, 3);
}

TEST_F(DataFileTest, EachBlockPositionTakesOnlyItsOwnPayloadLength) {
    // Every case uses the same two blocks, framed with the same password; only their order
    // differs.
    const RecFileHeader header = MakeFileHeader(2);
    const auto site = Site("http://www.example.com/x", "a", "", "", false);
    const std::string headerBlock = Frame(&header, sizeof header, Password);
    const std::string recordBlock = Frame(site.get(), sizeof(RecSite), Password);
    // damagedBlock counts from 0 for the header block and is also 0 in the good case, so only the
    // result tells success apart from damage.
    const struct {
        const char* what;
        std::string bytes;
        LoadResult result;
        int damagedBlock;
    } cases[] = {
        {"two records", headerBlock + recordBlock + recordBlock, LoadOk, 0},
        {"a header block in the second record's place", headerBlock + recordBlock + headerBlock, LoadDamaged, 2},
        {"a header block in the first record's place", headerBlock + headerBlock + recordBlock, LoadDamaged, 1},
        {"a record block in the header's place", recordBlock + recordBlock + recordBlock, LoadDamaged, 0},
    };
    for (const auto& c : cases) {
        WriteBytes(dir.File("crafted.pwd"), c.bytes);
        LoginState other;
        const LoadReport report = Load(other, dir.File("crafted.pwd"));
        EXPECT_EQ(report.result, c.result) << c.what;
        EXPECT_EQ(report.damagedBlock, c.damagedBlock) << c.what;
        // A damaged file adds no site to a fresh table; a good file adds both records.
        EXPECT_EQ(other.SiteTable.Count(), c.result == LoadOk ? 2 : 0) << c.what;
    }
}

TEST_F(DataFileTest, AFileCutAnywhereFailsAndLeavesTheTableAsItWas) {
    AddReferenceSites();
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    ASSERT_TRUE(TDataOperation(state).SaveData());
    const std::string whole = ReadBytes(state.DataFilePath);

    LoginState other;
    // A site already in the table shows whether a failed load touched it.
    other.SiteTable.Append(Site("kept", "", "", "", false));
    // Cut 0 is the empty file. Every length up to one byte below the whole must fail as damaged
    // and keep the one site.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        WriteBytes(dir.File("cut.pwd"), whole.substr(0, cut));
        const LoadReport report = Load(other, dir.File("cut.pwd"));
        ASSERT_EQ(report.result, LoadDamaged) << cut;
        ASSERT_EQ(other.SiteTable.Count(), 1) << cut;
    }
    // A missing file and a wrong password get their own results and also leave the table alone.
    EXPECT_EQ(Load(other, dir.File("missing.pwd")).result, LoadCantOpen);
    EXPECT_EQ(Load(other, state.DataFilePath, "wrong").result, LoadWrongPassword);
    EXPECT_EQ(other.SiteTable.Count(), 1);
}

// Fills every byte of a record, so the round trip shows that no byte is changed or dropped.
TEST_F(DataFileTest, FullRecordsOfVariedBytesRoundTrip) {
    auto site = NewSite();
    auto* bytes = reinterpret_cast<unsigned char*>(site.get());
    for (std::size_t i = 0; i < sizeof(RecSite); ++i)
        bytes[i] = static_cast<unsigned char>((i * 7919u + i / 13) & 0xFF);
    bytes[sizeof(RecSite) - 1] = 1;
    // Only the first 11 bytes are replaced, with no terminator, so the pattern bytes after them
    // stay in the url field.
    std::memcpy(site->Url, "http://x.y/", 11); // an address with a path is kept as it is on load
    state.SiteTable.Append(std::move(site));
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    ASSERT_TRUE(TDataOperation(state).SaveData());

    LoginState other;
    ASSERT_EQ(Load(other, state.DataFilePath).result, LoadOk);
    ASSERT_EQ(other.SiteTable.Count(), 1);
    EXPECT_EQ(std::memcmp(&other.SiteTable.At(0), &state.SiteTable.At(0), sizeof(RecSite)), 0);
}

TEST_F(DataFileTest, SaveNeedsAnExistingFileAndKeepsItOnFailure) {
    AddReferenceSites();
    // Without a file, SaveData fails and creates none; CreateDataFile has to come first.
    EXPECT_FALSE(TDataOperation(state).SaveData()) << "no file yet";
    EXPECT_FALSE(std::filesystem::exists(state.DataFilePath));

    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    const std::string before = ReadBytes(state.DataFilePath);

    // A full disk in the middle of the save: the file size limit makes writes fail after 300 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Only the soft limit is lowered, so the call after the save can raise it back to old.
    limited.rlim_cur = 300;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const bool saved = TDataOperation(state).SaveData();
    ::setrlimit(RLIMIT_FSIZE, &old);

    // The write that crosses the limit fails inside SaveData, which must answer false and leave
    // nothing new behind.
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(state.DataFilePath), before) << "the old file stays exactly as it was";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Folder()), {}), 1) << "no temporary left";
}

TEST_F(DataFileTest, SavingFewerSitesReplacesTheWholeFile) {
    AddReferenceSites();
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    ASSERT_TRUE(TDataOperation(state).SaveData());
    // Deleting index 0 twice removes the first two sites, because the rest move down; only the
    // empty site is left.
    state.SiteTable.Delete(0);
    state.SiteTable.Delete(0);
    ASSERT_TRUE(TDataOperation(state).SaveData());
    LoginState other;
    ASSERT_EQ(Load(other, state.DataFilePath).result, LoadOk);
    // A count of 1 shows that the save replaced the file and left none of the older records
    // behind.
    EXPECT_EQ(other.SiteTable.Count(), 1);
}

TEST_F(DataFileTest, BackupFollowsCreateAndSaveOnlyWhenSet) {
    const std::string backup = state.BackupFilePath();
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    // With backups off, CreateDataFile writes no backup.
    EXPECT_FALSE(std::filesystem::exists(backup));

    state.Config.CreateBackup = true;
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    // Once backups are on, create and each later save copy the data file byte for byte to the
    // backup, which also gets mode 0600.
    EXPECT_EQ(ReadBytes(backup), ReadBytes(state.DataFilePath));
    EXPECT_EQ(Mode(backup), 0600u);

    AddReferenceSites();
    ASSERT_TRUE(TDataOperation(state).SaveData());
    EXPECT_EQ(ReadBytes(backup), ReadBytes(state.DataFilePath));

    const std::string old = ReadBytes(backup);
    state.Config.CreateBackup = false;
    state.SiteTable.Delete(0);
    ASSERT_TRUE(TDataOperation(state).SaveData());
    EXPECT_EQ(ReadBytes(backup), old) << "with backups off an old backup stays as it was";
}

// While one TFileOperation holds the file open, the check reads it as unreadable and the save
// fails.
TEST_F(DataFileTest, AFileHeldByAnotherOperationCannotBeOpened) {
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    TFileOperation holder;
    ASSERT_GE(holder.OpenFile(state.DataFilePath, TFileOperation::ModeRead), 0);
    RecFileHeader header{};
    EXPECT_EQ(TDataOperation(state).CheckDataFile(state.DataFilePath, Password, header), CheckUnreadable);
    EXPECT_FALSE(TDataOperation(state).SaveData());
    EXPECT_GE(holder.CloseFile(), 0);
    // CloseFile answers a non-negative value the first time; a second call on the closed operation
    // answers a negative one.
    EXPECT_LT(holder.CloseFile(), 0) << "closing twice answers a negative handle";
    // Once the file is released, the same save succeeds.
    EXPECT_TRUE(TDataOperation(state).SaveData());
}

} // namespace
