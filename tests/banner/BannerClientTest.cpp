// The banner client against a fake banner server on loopback: rotation over starts, contact at most
// once per 0.2 day and only with a host set, the counts reported and reset, the pictures downloaded and
// put in place (or not), and the registry values. The clock and the online check are injected; the
// socket work is awaited on the client's signal, never on time.
#include "FakeBannerServer.h"
#include "TestHome.h"
#include "uBannerPictures.h"
#include "uBannerRules.h"
#include "uConfig.h"
#include "uRegistry.h"
#include "uUpdate.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

// A small PNG of one colour: a picture that the client can read, and that tells the pictures apart.
std::string Picture(Qt::GlobalColor colour) {
    // Each fixture picture gets its own colour, so comparing file bytes shows whether a shipped or
    // a downloaded picture is in place. The PNG is encoded in memory through a QBuffer.
    QImage image(20, 5, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Reads the file whole in binary mode, so picture bytes compare exactly with what was written or
// served.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates before writing, so a file restored in a loop holds only the given bytes and nothing
// left over from a longer picture.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads four bytes little-endian. The loop starts at the highest byte and shifts each lower one
// in, so the bytes 02 00 01 40 give 0x40010002.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Also little-endian: the byte at the offset is the low one, and the next one is shifted up by 8.
std::uint16_t U16At(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

// A DOS date-time of a local moment.
std::uint32_t Stamp(int year, int month, int day, int hour, int minute, int second) {
    // The tm is value-initialised, so every field not set here is zero. All stamps in these tests
    // use an even second, because the DOS format keeps seconds in two-second steps.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    return banner::DosDateTimeFromTm(local);
}

// Each test gets fresh folders, a listening fake server and the three shipped pictures. The clock
// and the online state are fields read through the seams on every call, so a test moves time or
// connectivity by changing now_ and online_ between starts.
class BannerClient : public ::testing::Test {
protected:
    void SetUp() override {
        env_.MakeFolders();
        ASSERT_TRUE(server_.Listening());
        for (int k = 1; k <= 3; ++k) {
            // Banner 1 is red, 2 green and 3 blue. shipped_ keeps their bytes so a test can check
            // that a picture was left untouched.
            shipped_[k - 1] = Picture(k == 1 ? Qt::red : k == 2 ? Qt::green : Qt::blue);
            WriteAll(BannerPicturePath(k), shipped_[k - 1]);
        }
    }

    // The banner host and port in the settings; no host at all with an empty one.
    void SetHost(const std::string& host) {
        // The host goes under the program settings key, not the banner key. The port is always the
        // fake server's, so only an empty or missing host keeps the client away from it.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(VorkeyRegistryKey, true));
        ASSERT_TRUE(registry.WriteString("BannerHost", host));
        ASSERT_TRUE(registry.WriteInteger("BannerPort", server_.Port()));
    }
    void UseServer() { SetHost("127.0.0.1"); }

    // Opens the banner key with creation allowed and hands the registry back by value. Stored
    // reads one integer through it, giving no value when none is stored.
    TRegistry MainKey() {
        TRegistry registry;
        EXPECT_TRUE(registry.OpenKey(BannerRegistryKey, true));
        return registry;
    }
    std::optional<std::int32_t> Stored(const char* name) { return MainKey().ReadInteger(name); }

    std::unique_ptr<TfUpdate> Create() {
        // The lambdas capture this, so each call returns now_ and online_ as they stand at that
        // moment, not as they were when the client was created.
        return std::make_unique<TfUpdate>(BannerSeams{[this] { return now_; }, [this] { return online_; }});
    }

    // A start of the program as the main window makes it: the client is created and its counters
    // written; then the contact, if one began, runs to its end.
    std::unique_ptr<TfUpdate> Start() {
        std::unique_ptr<TfUpdate> client = Create();
        client->WriteCounters();
        AwaitContact(*client);
        return client;
    }

    static void AwaitContact(TfUpdate& client) {
        // A client that began no contact returns at once. The spy is only set up when there is an
        // end to wait for.
        if (!client.Contacting())
            return;
        QSignalSpy ended(&client, &TfUpdate::ContactEnded);
        // Bounded by the signal; the generous limit only keeps a fault from hanging the run.
        EXPECT_TRUE(ended.wait(20'000)) << "the contact did not end";
    }

    // Sets a picture file's modification time to a DOS stamp.
    static void SetStamp(int banner, std::uint32_t stamp) {
        // value() needs a stamp that converts to a time. Access and modification times are both
        // set to it, so BannerPictureStamp gives the same stamp back.
        const std::time_t moment = banner::TimeFromDosDateTime(stamp).value();
        const struct timespec times[2] = {{moment, 0}, {moment, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, BannerPicturePath(banner).c_str(), times, 0), 0);
    }

    TestHome env_;
    FakeBannerServer server_;
    // Time is counted in days with the fraction as the time of day: 0.1875 is 4 h 30 min, and the
    // 0.2-day interval is 4 h 48 min.
    double now_ = 45'000.5;
    bool online_ = true;
    std::string shipped_[3];
};

TEST_F(BannerClient, AFreshInstallationShowsBannerOneReportsOneStartAndStoresAdidOne) {
    UseServer();
    // Banners 1 and 3 get known stamps for the report. Banner 2 has no picture at all, so its
    // stamp is reported as 0.
    SetStamp(1, Stamp(2024, 5, 6, 7, 8, 10));
    SetStamp(3, Stamp(2019, 12, 31, 23, 59, 58));
    std::filesystem::remove(BannerPicturePath(2));
    std::unique_ptr<TfUpdate> client = Create();
    // A fresh registry holds no ADID, so the first start shows banner 1.
    EXPECT_EQ(client->CurrentBanner(), 1);
    EXPECT_EQ(client->CurrentBannerFile(), "bar1.gif");
    EXPECT_EQ(client->CurrentBannerPath(), env_.Home() + "bar1.gif");
    EXPECT_EQ(client->ClickAddress(), DefaultBannerAddress(1));
    client->WriteCounters();
    // WriteCounters stores this start at once, before any contact ends: the banner shown, one
    // start and one view of banner 1.
    EXPECT_EQ(Stored("ADID"), 1);
    EXPECT_EQ(Stored("UC"), 1);
    EXPECT_EQ(Stored("VC1"), 1);
    AwaitContact(*client);

    // Offsets in the 45-byte report: banner 1 has its stamp at 4, views at 8 and 16-bit clicks at
    // 12. Banner 2 uses 14, 18 and 22, and banner 3 uses 24, 28 and 32. Starts are at 34, the
    // fixed 0x40010002 at 38, the character set at 42 and the language after it.
    ASSERT_EQ(server_.connections, 1);
    const std::string& report = server_.statusReport;
    ASSERT_EQ(report.size(), 45u);
    EXPECT_EQ(report.substr(0, 4), std::string("\x02\x2a\x00\x01", 4));
    EXPECT_EQ(U32At(report, 4), Stamp(2024, 5, 6, 7, 8, 10));
    EXPECT_EQ(U32At(report, 8), 1u) << "the view of banner 1 counted at this start";
    EXPECT_EQ(U32At(report, 14), 0u) << "bar2.gif was never found";
    EXPECT_EQ(U32At(report, 24), Stamp(2019, 12, 31, 23, 59, 58));
    EXPECT_EQ(U32At(report, 34), 1u) << "UC";
    EXPECT_EQ(U32At(report, 38), 0x40010002u);
    EXPECT_EQ(static_cast<unsigned char>(report[42]), 129) << "code page 949";
    // The list named no new banner: the client disconnected and nothing was asked for.
    EXPECT_TRUE(server_.requests.empty());
    EXPECT_EQ(client->TransferState(), banner::TBannerTransfer::Done);
    // The moment of the contact is stored as Request, which later starts compare against the
    // 0.2-day interval.
    EXPECT_EQ(banner::RequestFromBytes(MainKey().ReadBinary("Request").value_or("")), now_);
}

TEST_F(BannerClient, ConsecutiveStartsRotateOneTwoThreeOne) {
    std::vector<int> shown;
    // Each Start builds a new client that moves on from the stored ADID and stores the banner it
    // shows.
    for (int start = 0; start < 4; ++start)
        shown.push_back(Start()->CurrentBanner());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(Stored("UC"), 4);
    EXPECT_EQ(Stored("VC1"), 2);
    EXPECT_EQ(Stored("VC2"), 1);
    EXPECT_EQ(Stored("VC3"), 1);
    // A banner whose picture is missing gives way to banner 1.
    std::filesystem::remove(BannerPicturePath(3));
    // After the fourth start showed 1, banner 2 still has its picture. The next would be 3, whose
    // picture is gone, so the start after this one shows 1.
    EXPECT_EQ(Start()->CurrentBanner(), 2);
    std::unique_ptr<TfUpdate> client = Start();
    EXPECT_EQ(client->CurrentBanner(), 1);
    EXPECT_EQ(client->CurrentBannerFile(), "bar1.gif");
    // Without any picture the banner still rotates, and there is no file to show.
    for (int k = 1; k <= 3; ++k)
        std::filesystem::remove(BannerPicturePath(k));
    client = Start();
    // After banner 1 the number moves to 2 even with no pictures, but no file or path is offered.
    EXPECT_EQ(client->CurrentBanner(), 2);
    EXPECT_TRUE(client->CurrentBannerFile().empty());
    EXPECT_TRUE(client->CurrentBannerPath().empty());
}

TEST_F(BannerClient, AStoredBannerNumberOutOfRangeIsBroughtIntoRange) {
    // The values cover numbers above 3, zero, a negative, a large one and the smallest int32; for
    // -1, a plain C++ remainder by 3 would be negative.
    for (const std::int32_t stored : {7, 0, -1, 1000000, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(MainKey().WriteInteger("ADID", stored));
        // Views are zeroed each round, so only this start's view is counted. No host is set, so no
        // contact reports them and resets them.
        ASSERT_TRUE(MainKey().WriteInteger("VC1", 0));
        ASSERT_TRUE(MainKey().WriteInteger("VC2", 0));
        ASSERT_TRUE(MainKey().WriteInteger("VC3", 0));
        std::unique_ptr<TfUpdate> client = Start();
        const int shown = client->CurrentBanner();
        EXPECT_GE(shown, 1);
        EXPECT_LE(shown, 3);
        EXPECT_EQ(Stored("ADID"), shown);
        EXPECT_EQ(client->ViewCount(shown), 1u);
        client->CountClick();
        EXPECT_EQ(client->ClickCount(shown), 1u);
        EXPECT_EQ(client->ClickAddress(), DefaultBannerAddress(shown));
    }
    ASSERT_TRUE(MainKey().WriteInteger("ADID", 7));
    EXPECT_EQ(Start()->CurrentBanner(), 2) << "7 mod 3 + 1";
}

TEST_F(BannerClient, ContactsAtMostOncePerFifthOfADayAndOnlyOnline) {
    UseServer();
    struct Step {
        const char* what;
        double now;
        bool online;
        bool contact;
    };
    const double t = now_;
    // The offline step writes no Request, so the next step at the same time still measures from t,
    // 0.25 day earlier. The clock set back to t - 0.75 lies a whole day before the contact at t +
    // 0.25, and a moment before the last contact still leads to a contact.
    const Step steps[] = {
        {"first start", t, true, true},
        {"4 h 30 min later", t + 0.1875, true, false},
        {"just within 0.2 day", t + 0.1999, true, false},
        {"more than 0.2 day later, offline", t + 0.25, false, false},
        {"more than 0.2 day later", t + 0.25, true, true},
        {"the clock set back by a day", t - 0.75, true, true},
    };
    int contacts = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        now_ = step.now;
        online_ = step.online;
        // Read before the start, so a start without a contact can be shown to leave Request
        // unchanged.
        const double before = banner::RequestFromBytes(MainKey().ReadBinary("Request").value_or(""));
        Start();
        contacts += step.contact ? 1 : 0;
        EXPECT_EQ(server_.connections, contacts);
        const double after = banner::RequestFromBytes(MainKey().ReadBinary("Request").value_or(""));
        EXPECT_EQ(after, step.contact ? step.now : before) << "Request is written only for a contact";
    }
}

TEST_F(BannerClient, WithoutABannerHostTheClientNeverConnects) {
    // A host of only blanks is treated like an empty one.
    for (const char* host : {"", "  "}) {
        SCOPED_TRACE(host);
        SetHost(host);
        for (int start = 0; start < 3; ++start) {
            std::unique_ptr<TfUpdate> client = Start();
            EXPECT_FALSE(client->Contacting());
            // A day passes between starts, far over 0.2 day, so only the missing host holds the
            // contact back.
            now_ += 1;
        }
    }
    // No host value at all.
    TRegistry settings;
    ASSERT_TRUE(settings.OpenKey(VorkeyRegistryKey, true));
    ASSERT_TRUE(settings.DeleteValue("BannerHost"));
    Start();
    // Lets any connection the client began reach the fake server before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(server_.connections, 0);
    EXPECT_FALSE(MainKey().ValueExists("Request"));
    // Three starts for each of the two hosts plus this one make 7, never reset, since no report
    // went out.
    EXPECT_EQ(Stored("UC"), 7) << "the starts are still counted for a later report";
}

TEST_F(BannerClient, TheCountsAreReportedAndThenReset) {
    UseServer();
    MainKey().WriteInteger("UC", 4);
    MainKey().WriteInteger("ADID", 1); // this start shows banner 2
    MainKey().WriteInteger("VC1", 10);
    MainKey().WriteInteger("VC2", 20);
    MainKey().WriteInteger("VC3", 30);
    MainKey().WriteInteger("CC1", 1);
    MainKey().WriteInteger("CC2", 0x12345); // held as 16 bits
    MainKey().WriteInteger("CC3", 3);
    // The start itself counts one start and one view of banner 2. CountView and CountClick then
    // add one more view and one click to banner 2.
    std::unique_ptr<TfUpdate> client = Create();
    client->CountView();
    client->CountClick();
    client->WriteCounters();
    AwaitContact(*client);
    const std::string& report = server_.statusReport;
    ASSERT_EQ(report.size(), 45u);
    EXPECT_EQ(U32At(report, 8), 10u);
    EXPECT_EQ(U16At(report, 12), 1u);
    EXPECT_EQ(U32At(report, 18), 22u) << "20 stored, the view of this start and one more";
    // 0x12345 kept in 16 bits is 0x2345, and this start's click makes it 0x2346.
    EXPECT_EQ(U16At(report, 22), 0x2346u);
    EXPECT_EQ(U32At(report, 28), 30u);
    EXPECT_EQ(U16At(report, 32), 3u);
    // UC was 4 and this start makes 5.
    EXPECT_EQ(U32At(report, 34), 5u);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(client->ViewCount(k), 0u);
        EXPECT_EQ(client->ClickCount(k), 0u);
    }
    EXPECT_EQ(client->StartCount(), 0u);
    // What is counted after the report is reported next time.
    client->CountView();
    client->WriteCounters();
    // The stored counts were reset with the report, so only the view counted after it is written.
    EXPECT_EQ(Stored("VC2"), 1);
    EXPECT_EQ(Stored("VC1"), 0);
    EXPECT_EQ(Stored("CC2"), 0);
    EXPECT_EQ(Stored("UC"), 0);
}

TEST_F(BannerClient, TheUpdateBitsDownloadTheirPicturesWithDatesAndAddresses) {
    UseServer();
    const std::uint32_t stamp1 = Stamp(2025, 1, 2, 3, 4, 6);
    const std::uint32_t stamp3 = Stamp(2025, 11, 30, 22, 10, 0);
    const std::string address1 = "https://ads.example/" + std::string(80, 'a'); // 100 bytes, no terminator
    ASSERT_EQ(address1.size(), 100u);
    // Bits 1 and 4 mark banners 1 and 3 as new. Banner 2's entry is sent but not acted on.
    server_.list.bits = 1 | 4;
    server_.list.entries[0] = {0, stamp1, address1};
    server_.list.entries[1] = {0, Stamp(2025, 6, 6, 6, 6, 6), "http://two.example/"};
    server_.list.entries[2] = {0, stamp3, "http://three.example/x?y=1"};
    const std::string new1 = Picture(Qt::yellow);
    const std::string new3 = Picture(Qt::cyan);
    server_.pictures[stamp1] = new1;
    server_.pictures[stamp3] = new3;
    server_.chunkSize = 7; // many chunks, arriving together
    std::unique_ptr<TfUpdate> client = Start();

    // Pictures are asked for by stamp, in banner order, and only for the marked banners.
    EXPECT_EQ(server_.requests, (std::vector<std::uint32_t>{stamp1, stamp3}));
    EXPECT_EQ(client->TransferState(), banner::TBannerTransfer::Done);
    EXPECT_EQ(ReadAll(BannerPicturePath(1)), new1);
    EXPECT_EQ(ReadAll(BannerPicturePath(2)), shipped_[1]);
    EXPECT_EQ(ReadAll(BannerPicturePath(3)), new3);
    EXPECT_EQ(BannerPictureStamp(1), stamp1);
    EXPECT_EQ(BannerPictureStamp(3), stamp3);
    EXPECT_EQ(client->Url(1), address1);
    EXPECT_EQ(client->Url(2), DefaultBannerAddress(2));
    EXPECT_EQ(client->Url(3), "http://three.example/x?y=1");
    EXPECT_EQ(MainKey().ReadString("URL1"), address1);
    // Banner 2 was not marked, so no address is stored for it.
    EXPECT_FALSE(MainKey().ValueExists("URL2"));
    EXPECT_EQ(MainKey().ReadString("URL3"), "http://three.example/x?y=1");
    EXPECT_FALSE(std::filesystem::exists(BannerDownloadPath())) << "the download is gone once installed";
    struct stat folder {};
    ASSERT_EQ(::stat((env_.Home() + "Update").c_str(), &folder), 0);
    // The download folder is made readable and writable by its owner only.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The next starts show the new pictures with their addresses: banner 2, then 3.
    client.reset();
    now_ += 0.1; // no new contact
    // The contact start showed banner 1, so this one shows 2 with its address unchanged.
    EXPECT_EQ(Start()->Url(2), DefaultBannerAddress(2));
    std::unique_ptr<TfUpdate> third = Start();
    EXPECT_EQ(third->CurrentBanner(), 3);
    EXPECT_EQ(third->ClickAddress(), "http://three.example/x?y=1");
    EXPECT_EQ(ReadAll(third->CurrentBannerPath()), new3);
    // The rotation comes back to banner 1, which now has the 100-byte address.
    EXPECT_EQ(Start()->ClickAddress(), address1);
}

TEST_F(BannerClient, ADownloadThatIsCutOffOrNoPictureLeavesThePicturesAsTheyWere) {
    UseServer();
    const std::uint32_t stamp1 = Stamp(2025, 3, 3, 3, 3, 4);
    const std::uint32_t stamp2 = Stamp(2025, 4, 4, 4, 4, 4);
    server_.list.bits = 1 | 2;
    server_.list.entries[0] = {0, stamp1, "http://one.example/"};
    server_.list.entries[1] = {0, stamp2, "http://two.example/"};
    const std::uint32_t before1 = BannerPictureStamp(1).value();
    const std::uint32_t before2 = BannerPictureStamp(2).value();

    struct Case {
        const char* what;
        std::string picture1;
        std::size_t closeAfter;
        bool chunkBeforeList;
        bool secondInstalled;
    };
    const std::string whole = Picture(Qt::magenta);
    // Each case says whether banner 2, asked for after banner 1, still gets installed. After a
    // closed connection or an early chunk it does not. After a bad first file, only banner 1 is
    // lost.
    const Case cases[] = {
        {"the server closes in the middle of the first file", whole, whole.size() / 2, false, false},
        {"the first file is no picture", std::string(300, 'x'), 0, false, true},
        {"the first file is a picture cut short", whole.substr(0, whole.size() / 2), 0, false, true},
        {"a chunk comes before any request", whole, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from the shipped pictures and their stamps, with no stored addresses,
        // so one case's installs cannot carry into the next.
        for (int k = 1; k <= 3; ++k)
            WriteAll(BannerPicturePath(k), shipped_[k - 1]);
        SetStamp(1, before1);
        SetStamp(2, before2);
        MainKey().DeleteValue("URL1");
        MainKey().DeleteValue("URL2");
        // Request is deleted too: now_ stays the same, so the last round's contact would keep this
        // start within 0.2 day and no contact would be made.
        MainKey().DeleteValue("Request");
        server_.requests.clear();
        server_.pictures = {{stamp1, c.picture1}, {stamp2, Picture(Qt::darkGreen)}};
        server_.closeAfterBytes = c.closeAfter;
        server_.chunkBeforeList = c.chunkBeforeList;
        std::unique_ptr<TfUpdate> client = Start();

        EXPECT_EQ(ReadAll(BannerPicturePath(1)), shipped_[0]);
        EXPECT_EQ(BannerPictureStamp(1), before1);
        EXPECT_EQ(client->Url(1), DefaultBannerAddress(1));
        EXPECT_FALSE(MainKey().ValueExists("URL1"));
        if (c.secondInstalled) {
            EXPECT_EQ(ReadAll(BannerPicturePath(2)), Picture(Qt::darkGreen)) << "the next banner still comes";
            EXPECT_EQ(client->Url(2), "http://two.example/");
        } else {
            EXPECT_EQ(ReadAll(BannerPicturePath(2)), shipped_[1]);
            EXPECT_EQ(BannerPictureStamp(2), before2);
            EXPECT_EQ(client->Url(2), DefaultBannerAddress(2));
        }
        // Banner 3 is never marked, so it stays as shipped in every case.
        EXPECT_EQ(ReadAll(BannerPicturePath(3)), shipped_[2]);
    }
}

TEST_F(BannerClient, AClientDestroyedInTheMiddleOfADownloadLeavesThePicturesAsTheyWere) {
    // The six-hour renewal replaces a client whose contact is still running.
    UseServer();
    const std::uint32_t stamp1 = Stamp(2025, 3, 3, 3, 3, 4);
    server_.list.bits = 1;
    server_.list.entries[0] = {0, stamp1, "http://one.example/"};
    server_.pictures[stamp1] = Picture(Qt::magenta);
    server_.holdFiles = true; // the file request is taken, the picture never comes
    std::unique_ptr<TfUpdate> client = Create();
    // Create alone starts the contact here. The wait runs the event loop until the client has
    // asked for the picture.
    QSignalSpy asked(&server_, &FakeBannerServer::FileRequested);
    ASSERT_TRUE(asked.wait(20'000)) << "the client did not ask for the picture";
    EXPECT_TRUE(client->Contacting());
    client.reset();
    // The held picture is let go only after the client is gone. The events are then run so any
    // late bytes arrive with no client to install them.
    server_.ReleaseFiles();
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadAll(BannerPicturePath(1)), shipped_[0]);
    EXPECT_EQ(MainKey().ReadString("URL1"), std::nullopt);
}

TEST_F(BannerClient, AClickAddressOpensOnlyAsAnAbsoluteWebAddress) {
    struct Case {
        const char* address;
        PageAddressKind kind;
        const char* url;
    };
    // Only http and https addresses with a host are taken. Scheme and host come back in lower case
    // and a leading blank is trimmed. An empty address is Blank. Anything else, such as a missing
    // scheme, a leading dash, a host starting with a dash, a line break or a scheme without
    // slashes, is Refused.
    const Case cases[] = {
        {"http://ads.example/a?b=c", PageAddressKind::Page, "http://ads.example/a?b=c"},
        {"HTTPS://Ads.Example/", PageAddressKind::Page, "https://ads.example/"},
        {" http://ads.example/", PageAddressKind::Page, "http://ads.example/"},
        {"", PageAddressKind::Blank, ""},
        {"ads.example/page", PageAddressKind::Refused, ""},
        {"javascript:alert(1)", PageAddressKind::Refused, ""},
        {"file:///etc/passwd", PageAddressKind::Refused, ""},
        {"--new-window=evil", PageAddressKind::Refused, ""},
        {"-x http://ads.example/", PageAddressKind::Refused, ""},
        {"http://-option/", PageAddressKind::Refused, ""},
        {"http://ads.example/\nrm", PageAddressKind::Refused, ""},
        {"http:ads.example", PageAddressKind::Refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const PageAddress page = BannerClickPage(c.address);
        EXPECT_EQ(page.kind, c.kind);
        if (c.kind == PageAddressKind::Page) {
            // Compared in fully encoded form, the exact text the page address carries.
            EXPECT_EQ(page.url.toString(QUrl::FullyEncoded).toStdString(), c.url);
        }
    }
}

} // namespace
