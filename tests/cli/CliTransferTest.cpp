// import, export and merge: a source read whole and checked before the file is touched, an export that
// never lands on the data file or its backup, duplicates decided with the incoming record's own bytes.
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

#include "CliTestSupport.h"
#include "JsonReader.h"
#include "uSiteTransfer.h"

namespace {

using Blocks = std::vector<std::pair<std::string, std::string>>; // password, payload

// Copies the whole object, sizeof bytes, so padding and bytes behind a field's terminator take
// part when records are compared byte for byte below.
template <typename Record> std::string Payload(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The two sites every test's data file starts with, stored under the master password "pw". Tests
// refer to them by index and by url.
const std::vector<SiteSpec> OwnSites = {
    {"EXAMPLE.COM", "alice", "a1", "own A", false},
    {"http://mail.example.org/login", "bob", "b1", "own B", false},
};

// Each test starts with file holding OwnSites under "pw". source is only a path until a test
// writes it.
class CliTransferTest : public CliTest {
protected:
    // The base SetUp runs first, before Path and MakeFile are used.
    void SetUp() override {
        CliTest::SetUp();
        file = Path("alice.pwd");
        source = Path("source.pwd");
        MakeFile(file, "pw", OwnSites);
    }

    // Writes the blocks as given, each under its own password, then commits the file. A test can
    // thus make a header whose count disagrees with the records, or a record under another
    // password. An ASSERT here only leaves the helper, but the failure is still recorded.
    static void WriteBlocks(const std::string& path, const Blocks& blocks) {
        TFileOperation out;
        ASSERT_GE(out.CreateReplacement(path, false), 0);
        for (const auto& [password, payload] : blocks)
            ASSERT_EQ(out.WriteBlock(password, payload.data(), static_cast<std::uint32_t>(payload.size())), BlockOk);
        ASSERT_TRUE(out.CommitFile());
    }
    // The count is written as given, even when it differs from the blocks that follow.
    static std::string HeaderPayload(std::int32_t count) { return Payload(MakeFileHeader(count)); }
    static std::string SitePayload(const SiteSpec& site) { return Payload(*MakeSite(site)); }

    // The records of a file exactly as stored (no address converted); fails the test when it does not
    // read whole.
    static std::vector<std::string> RawRecords(const std::string& path, const std::string& password,
                                               RecFileHeader* header = nullptr) {
        // A failed read is recorded with EXPECT, not ASSERT, so the caller still gets the records
        // the table holds and its own comparison fails too.
        RecFileHeader read{};
        SiteTableList table;
        EXPECT_EQ(ReadSiteFile(path, password, read, table), TransferOk) << path;
        if (header)
            *header = read;
        std::vector<std::string> records;
        for (int i = 0; i < table.Count(); ++i)
            records.push_back(Payload(table.At(i)));
        return records;
    }
    // The url field starts each record, read up to its terminator within RecSite::UrlSize bytes.
    // The id field follows at offset UrlSize.
    static std::string UrlOf(const std::string& record) { return FieldText(record.data(), RecSite::UrlSize); }
    static std::vector<std::string> UrlsOf(const std::vector<std::string>& records) {
        std::vector<std::string> urls;
        for (const std::string& r : records)
            urls.push_back(UrlOf(r));
        return urls;
    }
    // Output that does not parse fails the test and yields an empty JsonValue, so the lookups that
    // follow still run.
    static JsonValue Json(const CliRun& run) {
        std::string error;
        const std::optional<JsonValue> doc = JsonReader::Parse(run.out, &error);
        EXPECT_TRUE(doc.has_value()) << error << ": " << run.out;
        return doc.value_or(JsonValue{});
    }

    std::string file;
    std::string source;
};

// A record whose fields hold bytes no code page converts and bytes behind their terminators, with the
// no-pop-up flag set: a copy made from its texts would lose some of them.
std::string OddRecord(const std::string& url) {
    // The 21 copied bytes include the zero after "id" and the text behind it. Pwd has bytes after
    // its zero too, and the last byte of Description is set to 0x7F, far past its text.
    auto site = NewSite();
    site->setUrl(url);
    std::memcpy(site->Id, "\xFF\xFE\x80id\0behind the end", 21);
    std::memcpy(site->Pwd, "pw\x81\0\x01\x02", 6);
    std::memcpy(site->Description, "\xC8\xA3\xFF", 3);
    site->Description[RecSite::DescriptionSize - 1] = '\x7F';
    site->NoPopup = 1;
    return Payload(*site);
}

// The source holds a new address, the odd record and a second EXAMPLE.COM. Since import replaces
// rather than merges, all three are imported and both own sites count as replaced. The file must
// end up byte for byte as TTableSave writes it from the same source.
TEST_F(CliTransferTest, ImportReplacesTheSitesWithTheSourcesAsStoredUnderTheMasterPassword) {
    // the source's header: another mark and level, bytes behind its signature's terminator
    RecFileHeader header = MakeFileHeader(3);
    header.HeaderMark = 0;
    header.HeaderLevel = 7;
    // Writes past the signature text and its terminator, so the test can see that import keeps the
    // signature field byte for byte.
    std::memcpy(header.Signature + FileSignature.size() + 1, "tail", 4);
    const std::string odd = OddRecord("http://www.example.net");
    WriteBlocks(source, {{"src", Payload(header)},
                         {"src", SitePayload({"http://www.host.example.com", "h", "hp", "host address", false})},
                         {"src", odd},
                         {"src", SitePayload({"EXAMPLE.COM", "x", "xp", "again", true})}});

    // the same save through the core, on a copy of the file
    const std::string core = Path("core.pwd");
    // The reference result is the same save run on a copy, compared below with what the command
    // writes.
    std::filesystem::copy_file(file, core);
    {
        LoginState state;
        // Without a backup, like the command run without --backup, so the two results can match.
        state.Config.CreateBackup = false;
        state.DataFilePath = core;
        state.UserInfo.Pwd = "pw";
        ASSERT_EQ(ReadDataFile(core, "pw", state.FileHeader, state.SiteTable, &state.DataFileIdentity).result, LoadOk);
        RecFileHeader read{};
        SiteTableList sites;
        ASSERT_EQ(ReadSiteFile(source, "src", read, sites), TransferOk);
        TTableSave save(state, std::move(sites), read);
        ASSERT_TRUE(save.Run());
    }

    // Standard input gives the master password first, then the source's.
    const CliRun run = Run({"import", file, source, "--json"}, "pw\nsrc\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonValue doc = Json(run);
    EXPECT_EQ(doc["imported"].Number(), 3);
    EXPECT_EQ(doc["replaced"].Number(), 2);
    EXPECT_EQ(doc["file"].String(), file);
    EXPECT_EQ(doc["source"].String(), source);
    EXPECT_EQ(run.err, "");

    EXPECT_EQ(Bytes(file), Bytes(core)); // what the desktop's import writes from the same files
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_FALSE(Exists(file + ".bak"));
    // Status 1 is the wrong-password result, so the saved file does not open with the source's
    // password; it is under "pw".
    EXPECT_EQ(Run({"check", file}, "src\n").status, 1);
    RecFileHeader saved{};
    const std::vector<std::string> records = RawRecords(file, "pw", &saved);
    EXPECT_EQ(UrlsOf(records),
              (std::vector<std::string>{"http://www.host.example.com", "http://www.example.net", "EXAMPLE.COM"}));
    EXPECT_EQ(records[1], odd);
    // The signature field keeps the source's trailing bytes. Mark and level become 1 and 3
    // whatever the source held, and the count is the number of records written.
    EXPECT_EQ(std::memcmp(saved.Signature, header.Signature, sizeof header.Signature), 0);
    EXPECT_EQ(saved.HeaderMark, 1);
    EXPECT_EQ(saved.HeaderLevel, 3);
    EXPECT_EQ(saved.RecordCount, 3);

    // as text, and an empty source with --backup
    MakeFile(source, "src", {});
    const CliRun empty = Run({"import", file, source, "--backup"}, "pw\nsrc\n");
    ASSERT_EQ(empty.status, 0) << empty.err;
    // The count at the end is the number of sites the file held before, here the three just
    // imported.
    EXPECT_EQ(empty.out, file + ": 0 sites imported from " + source + ", in place of the 3 sites it held\n");
    EXPECT_TRUE(RawRecords(file, "pw").empty());
    // With --backup a .bak is written. Here it has the same bytes as the saved file, with mode
    // 0600.
    EXPECT_EQ(Bytes(file + ".bak"), Bytes(file));
    EXPECT_EQ(Mode(file + ".bak"), 0600u);
}

// Each damaged source must fail import and merge alike before the file is touched. Status is 3 for
// damage, 1 for a wrong password and 2 for a foreign signature. Each run gives one error line
// naming the source and nothing on standard output, and leaves no .bak even with --backup.
TEST_F(CliTransferTest, ADamagedWrongOrForeignSourceLeavesTheFileAsItWas) {
    const std::string a = SitePayload({"A.COM", "a", "ap", "", false});
    const std::string b = SitePayload({"B.COM", "b", "bp", "", true});
    RecFileHeader foreign = MakeFileHeader(1);
    SetFieldText(foreign.Signature, sizeof foreign.Signature, "Brenmar Vorkey2");
    // The second record's frame says it is 100 bytes longer than what follows.
    const auto pastTheEnd = [](const std::string& path) {
        // Blocks are stored as a 4-byte size, read here in host byte order, followed by that many
        // bytes. The loop steps over the header and first record. The second record's size is then
        // raised by 100, so it claims bytes the file lacks.
        std::string bytes = Bytes(path);
        std::uint32_t size = 0;
        std::size_t pos = 0;
        for (int i = 0; i < 2; ++i) {
            std::memcpy(&size, bytes.data() + pos, 4);
            pos += 4 + size;
        }
        std::memcpy(&size, bytes.data() + pos, 4);
        size += 100;
        std::memcpy(bytes.data() + pos, &size, 4);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const auto cutLastBytes = [](const std::string& path) {
        // Five bytes off the end fall inside the last record block.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    };
    // Ten bytes keep only the start of the header block.
    const auto cutInHeader = [](const std::string& path) { std::filesystem::resize_file(path, 10); };
    // In the "count one too large" case, the header claims 3 records before 2. In "wrong length",
    // a header payload stands where a site record belongs. In "wrong password", the header itself
    // is under another password, so it reads as a wrong password, not damage.
    const struct {
        std::string what;
        Blocks blocks;
        std::function<void(const std::string&)> change;
        int status;
        std::string message;
    } cases[] = {
        {"count -1", {{"src", HeaderPayload(-1)}}, nullptr, 3, "the header block"},
        {"count one too large", {{"src", HeaderPayload(3)}, {"src", a}, {"src", b}}, nullptr, 3, "damaged data file"},
        {"count far too large", {{"src", HeaderPayload(INT_MAX)}, {"src", a}}, nullptr, 3, "the header block"},
        {"a block past the end", {{"src", HeaderPayload(2)}, {"src", a}, {"src", b}}, pastTheEnd, 3, "record block 2"},
        {"a record under another password",
         {{"src", HeaderPayload(2)}, {"src", a}, {"other", b}},
         nullptr,
         3,
         "record block 2 is malformed, cut short or coded with another password"},
        {"a record of the wrong length",
         {{"src", HeaderPayload(2)}, {"src", a}, {"src", HeaderPayload(0)}},
         nullptr,
         3,
         "record block 2"},
        {"a cut file", {{"src", HeaderPayload(2)}, {"src", a}, {"src", b}}, cutLastBytes, 3, "record block 2"},
        {"a cut header", {{"src", HeaderPayload(2)}, {"src", a}, {"src", b}}, cutInHeader, 3, "the header block"},
        {"a wrong password", {{"other", HeaderPayload(1)}, {"other", a}}, nullptr, 1, "wrong password"},
        {"a foreign file", {{"src", Payload(foreign)}, {"src", a}}, nullptr, 2, "not a Vorkey data file"},
    };
    const std::string before = Bytes(file);
    for (const auto& c : cases) {
        WriteBlocks(source, c.blocks);
        if (c.change)
            c.change(source);
        // Both commands must read and check the source whole before any change, so each case runs
        // twice.
        for (const std::string command : {"import", "merge"}) {
            const CliRun run = Run({command, file, source, "--backup"}, "pw\nsrc\n");
            EXPECT_EQ(run.status, c.status) << command << ", " << c.what << ": " << run.err;
            EXPECT_EQ(run.err.rfind("vorkey-cli: " + source + ": ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
            EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(Bytes(file), before) << command << ", " << c.what;
            EXPECT_FALSE(Exists(file + ".bak"));
        }
    }
}

// A missing source is refused at once. Run as a terminal with no input, the error holds no prompt,
// only the path and the system's message.
TEST_F(CliTransferTest, AMissingOrHeldSourceIsSaidClearly) {
    // a missing source is refused before any password is asked for
    CliRun run = Run({"import", file, Path("missing.pwd")}, "", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorkey-cli: " + Path("missing.pwd") + ": No such file or directory\n");

    MakeFile(source, "src", {{"NEW.COM", "n", "np", "", false}});
    // An exclusive flock on the source, held while merge runs, makes the command refuse the source
    // as in use. Closing the descriptor after Run releases the lock for the runs below.
    const int fd = ::open(source.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const std::string before = Bytes(file);
    run = Run({"merge", file, source}, "pw\nsrc\n");
    ::close(fd);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("in use by another program"), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(file), before);

    // The empty second line is an empty source password, refused before any change.
    run = Run({"import", file, source}, "pw\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorkey-cli: the password of the source file is empty; nothing was changed\n");
    EXPECT_EQ(Bytes(file), before);

    // the file's own wrong password, and at a terminal the two prompts in their order
    run = Run({"import", file, source}, "wrong\nsrc\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorkey-cli: " + file + ": wrong password\n");
    EXPECT_EQ(Bytes(file), before);
    // As a terminal, the two prompts go to standard error, each ended by a newline, master
    // password first.
    run = Run({"import", file, source}, "pw\nsrc\n", true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Master password: \nPassword of the source file: \n");
}

// export writes the sites into target under the export's own password, here "export pw", so check
// with "pw" gives 1. The records are byte-equal to the file's and the header count is 2.
// masterPassword is false because a password was given.
TEST_F(CliTransferTest, ExportWritesEverySiteUnderItsOwnPasswordOwnerOnly) {
    const std::string target = Path("out/alice.pwd");
    std::filesystem::create_directory(Path("out"));
    CliRun run = Run({"export", file, target, "--json"}, "pw\nexport pw\n");
    ASSERT_EQ(run.status, 0) << run.err;
    JsonValue doc = Json(run);
    EXPECT_EQ(doc["exported"].Number(), 2);
    EXPECT_EQ(doc["skipped"].Number(), 0);
    EXPECT_FALSE(doc["masterPassword"].Bool());
    EXPECT_EQ(doc["target"].String(), target);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Mode(target), 0600u);
    EXPECT_EQ(Run({"check", target}, "pw\n").status, 1);
    RecFileHeader header{};
    EXPECT_EQ(RawRecords(target, "export pw", &header), RawRecords(file, "pw"));
    EXPECT_EQ(header.RecordCount, 2);
    const std::string fileBefore = Bytes(file);

    // an existing target stays as it was without --overwrite
    const std::string first = Bytes(target);
    // Without --overwrite, an existing target is refused and keeps its bytes.
    run = Run({"export", file, target}, "pw\nother\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(target), first);

    // an empty password is the master password, and says so
    run = Run({"export", file, target, "--overwrite"}, "pw\n\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, target + ": 2 sites exported from " + file + "\n");
    EXPECT_NE(run.err.find("opens with the master password of " + file), std::string::npos) << run.err;
    EXPECT_EQ(RawRecords(target, "pw"), RawRecords(file, "pw"));
    EXPECT_EQ(Bytes(file), fileBefore);

    // at a terminal the password is asked twice
    std::filesystem::remove(target);
    // As a terminal, the export password is asked twice. Differing answers refuse the export and
    // create no target.
    run = Run({"export", file, target}, "pw\nnew\nwen\n", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the two passwords of the export differ"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(target));
    run = Run({"export", file, target}, "pw\nnew\nnew\n", true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Master password: \nPassword of the export (empty: the master password): \n"
                       "Repeat the password of the export: \n");
    EXPECT_EQ(RawRecords(target, "new").size(), 2u);
}

// Targets that reach the data file or its backup are refused, whether by the same path, a symbolic
// link or a ".." path. So are a missing directory, a dangling link and a directory. Each runs as a
// terminal with no input, with and without --overwrite. Each must fail before any prompt and leave
// both files unchanged.
TEST_F(CliTransferTest, ExportNeverLandsOnTheFileOrItsBackup) {
    const std::string backup = file + ".bak";
    MakeFile(backup, "pw", {OwnSites[0]});
    std::filesystem::create_directory(Path("dir"));
    std::filesystem::create_symlink(file, Path("link.pwd"));
    std::filesystem::create_symlink(backup, Path("link.bak"));
    std::filesystem::create_symlink(Path("nothing.pwd"), Path("dangling.pwd"));
    const std::string fileBefore = Bytes(file);
    const std::string backupBefore = Bytes(backup);
    const struct {
        std::string target;
        std::string message;
    } cases[] = {
        {file, "this is " + file},
        {backup, "this is the backup of " + file},
        {Path("link.pwd"), "this is " + file},
        {Path("link.bak"), "this is the backup of " + file},
        {Path("dir/../alice.pwd"), "this is " + file},
        {Path("dir/../alice.pwd.bak"), "this is the backup of " + file},
        {Path("missing/x.pwd"), "does not exist"},
        {Path("dangling.pwd"), "a symbolic link to nothing"},
        {Path("dir"), "not a regular file"},
    };
    for (const auto& c : cases) {
        for (const bool overwrite : {false, true}) {
            std::vector<std::string> args = {"export", file, c.target};
            if (overwrite)
                args.push_back("--overwrite");
            // refused before any password is asked for
            const CliRun run = Run(args, "", true);
            EXPECT_EQ(run.status, 1) << c.target;
            EXPECT_EQ(run.err.find("password:"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.target << ": " << run.err;
            EXPECT_EQ(Bytes(file), fileBefore);
            EXPECT_EQ(Bytes(backup), backupBefore);
        }
    }
    // The refused target link.pwd is still a link, not replaced by a file.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.pwd")));

    // the file named through a link: the backup beside the linked file is refused as well
    const CliRun run = Run({"export", Path("link.pwd"), backup, "--overwrite"}, "pw\nx\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("this is the backup of"), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(backup), backupBefore);
}

// The second record is under "other", so the master password opens one site of two. Export and
// merge refuse unless told. With --drop-skipped, export writes the one readable site and counts
// one skipped. Import replaces every record, so it counts both as replaced.
TEST_F(CliTransferTest, RecordsTheMasterPasswordDoesNotOpen) {
    WriteBlocks(file,
                {{"pw", HeaderPayload(2)}, {"pw", SitePayload(OwnSites[0])}, {"other", SitePayload(OwnSites[1])}});
    const std::string before = Bytes(file);
    MakeFile(source, "src", {{"NEW.COM", "n", "np", "", false}});
    const std::string target = Path("out.pwd");

    // an export would miss them, a merge would lose them: both only when told
    CliRun run = Run({"export", file, target}, "pw\nx\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would be missing from the export"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(target));
    run = Run({"merge", file, source}, "pw\nsrc\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would be lost by the change"), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(file), before);

    run = Run({"export", file, target, "--drop-skipped", "--json"}, "pw\nx\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Json(run)["skipped"].Number(), 1);
    EXPECT_EQ(RawRecords(target, "x").size(), 1u);

    // an import replaces every record, those too
    run = Run({"import", file, source, "--json"}, "pw\nsrc\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Json(run)["replaced"].Number(), 2);
    EXPECT_EQ(UrlsOf(RawRecords(file, "pw")), std::vector<std::string>{"NEW.COM"});
}

// Duplicates are found by url. keep, also the default, adds C.COM once and keeps the rest: 1
// added, 3 kept. overwrite puts each incoming record in the place of the one it duplicates, with
// againC over the C.COM just added. rename-suffix appends each duplicate in incoming order with
// .old on its url. keptNoFreeAddress appears only when renaming.
TEST_F(CliTransferTest, MergeDecidesEachDuplicateAsAskedAndCounts) {
    // incoming: a duplicate of the second own site (odd bytes, no-pop-up), a new site, a duplicate of the
    // first, and the new site once more
    const std::string oddB = OddRecord(OwnSites[1].url);
    const std::string newC = SitePayload({"C.COM", "carol", "c2", "new C", false});
    const std::string dupA = SitePayload({"EXAMPLE.COM", "anna", "a2", "incoming A", true});
    const std::string againC = SitePayload({"C.COM", "carl", "c3", "C again", false});
    const std::vector<std::string> own = RawRecords(file, "pw");
    const std::string ownBefore = Bytes(file);
    // Copies every byte of the record and changes only the url, which is all a rename may change.
    const auto renamed = [](const std::string& record, const std::string& url) {
        auto site = NewSite();
        std::memcpy(site.get(), record.data(), sizeof(RecSite));
        site->setUrl(url);
        return Payload(*site);
    };
    const struct {
        std::vector<std::string> options;
        int added, replaced, renamedCount, kept;
        std::vector<std::string> records;
    } cases[] = {
        {{}, 1, 0, 0, 3, {own[0], own[1], newC}},
        {{"--on-duplicate", "keep"}, 1, 0, 0, 3, {own[0], own[1], newC}},
        {{"--on-duplicate", "overwrite"}, 1, 3, 0, 0, {dupA, oddB, againC}},
        {{"--on-duplicate=rename-suffix=.old"},
         1,
         0,
         3,
         0,
         {own[0], own[1], renamed(oddB, OwnSites[1].url + ".old"), newC, renamed(dupA, "EXAMPLE.COM.old"),
          renamed(againC, "C.COM.old")}},
    };
    for (const auto& c : cases) {
        // The file and source are rewritten before each case, so every case starts from the same
        // bytes.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << ownBefore;
        WriteBlocks(source, {{"src", HeaderPayload(4)}, {"src", oddB}, {"src", newC}, {"src", dupA}, {"src", againC}});
        std::vector<std::string> args = {"merge", file, source, "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = Run(args, "pw\nsrc\n");
        ASSERT_EQ(run.status, 0) << testing::PrintToString(c.options) << run.err;
        const JsonValue doc = Json(run);
        EXPECT_EQ(doc["added"].Number(), c.added);
        EXPECT_EQ(doc["replaced"].Number(), c.replaced);
        EXPECT_EQ(doc["renamed"].Number(), c.renamedCount);
        EXPECT_EQ(doc["kept"].Number(), c.kept);
        EXPECT_EQ(doc.Has("keptNoFreeAddress"), c.renamedCount > 0);
        // the incoming records' bytes, every one of them, where they went in
        EXPECT_EQ(RawRecords(file, "pw"), c.records) << testing::PrintToString(c.options);
        EXPECT_EQ(Mode(file), 0600u);
    }
}

TEST_F(CliTransferTest, RenameSuffixFindsAFreeAddressOrKeepsTheSite) {
    // one byte short of a full address: no suffix fits behind it
    const std::string longUrl = "http://l.com/" + std::string(RecSite::UrlSize - 1 - 13, 'u');
    MakeFile(file, "pw",
             {{"http://x.com/", "", "", "", false},
              {"http://x.com/-c", "", "", "", false},
              {"http://x.com/-c2", "", "", "", false},
              {longUrl, "", "", "", false}});
    MakeFile(
        source, "src",
        {{"http://x.com/", "x", "", "", false}, {longUrl, "l", "", "", false}, {"http://x.com/", "y", "", "", false}});
    const CliRun run = Run({"merge", file, source, "--on-duplicate", "rename-suffix=-c"}, "pw\nsrc\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, file + ": merged " + source +
                           ": 0 added, 0 replaced, 2 renamed, 1 kept (1 of them because no address with the suffix "
                           "fits)\n");
    const std::vector<std::string> records = RawRecords(file, "pw");
    EXPECT_EQ(UrlsOf(records), (std::vector<std::string>{"http://x.com/", "http://x.com/-c", "http://x.com/-c2",
                                                         longUrl, "http://x.com/-c3", "http://x.com/-c4"}));
    // The id read at offset UrlSize shows which incoming site got which address.
    EXPECT_EQ(FieldText(records[4].data() + RecSite::UrlSize, RecSite::IdSize), "x");
    EXPECT_EQ(FieldText(records[5].data() + RecSite::UrlSize, RecSite::IdSize), "y");

    const std::string before = Bytes(file);
    // An empty suffix or an unknown choice is a usage error, status 64. A suffix that is not UTF-8
    // fails with 1. None of them changes the file.
    const struct {
        std::string choice;
        int status;
        std::string message;
    } refused[] = {
        {"rename-suffix=", 64, "--on-duplicate takes overwrite, keep or rename-suffix=TEXT"},
        {"skip", 64, "not \"skip\""},
        {"rename-suffix=\xFF", 1, "the rename suffix is not valid UTF-8 text"},
    };
    for (const auto& r : refused) {
        const CliRun bad = Run({"merge", file, source, "--on-duplicate=" + r.choice}, "pw\nsrc\n");
        EXPECT_EQ(bad.status, r.status) << r.choice;
        EXPECT_NE(bad.err.find(r.message), std::string::npos) << bad.err;
        EXPECT_EQ(Bytes(file), before);
    }
}

// The file is its own source, both passwords "pw", so every site duplicates itself. keep and
// overwrite leave the same sites and so the same bytes. rename-suffix=~ appends a copy of each
// site with ~ added to its url.
TEST_F(CliTransferTest, MergingTheFileIntoItself) {
    const std::string before = Bytes(file);
    const struct {
        std::string choice;
        std::string report;
        std::vector<std::string> urls;
        bool sameBytes; // the same sites make the same bytes
    } cases[] = {
        {"keep", "0 added, 0 replaced, 0 renamed, 2 kept", Urls(OwnSites), true},
        {"overwrite", "0 added, 2 replaced, 0 renamed, 0 kept", Urls(OwnSites), true},
        {"rename-suffix=~",
         "0 added, 0 replaced, 2 renamed, 0 kept",
         {OwnSites[0].url, OwnSites[1].url, OwnSites[0].url + "~", OwnSites[1].url + "~"},
         false},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
        const CliRun run = Run({"merge", file, file, "--on-duplicate", c.choice}, "pw\npw\n");
        ASSERT_EQ(run.status, 0) << c.choice << ": " << run.err;
        EXPECT_EQ(run.out, file + ": merged " + file + ": " + c.report + "\n");
        EXPECT_EQ(UrlsOf(RawRecords(file, "pw")), c.urls);
        EXPECT_EQ(Bytes(file) == before, c.sameBytes) << c.choice;
    }
}

// With the file read-only for its owner, the save fails. Both commands report read-only with
// status 1, write nothing to standard output and leave the bytes as they were.
TEST_F(CliTransferTest, AFailedSaveSaysSoAndChangesNothing) {
    MakeFile(source, "src", {{"NEW.COM", "n", "np", "", false}});
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    const std::string before = Bytes(file);
    for (const std::string command : {"import", "merge"}) {
        const CliRun run = Run({command, file, source}, "pw\nsrc\n");
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("read-only"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Bytes(file), before);
    }
}

} // namespace
