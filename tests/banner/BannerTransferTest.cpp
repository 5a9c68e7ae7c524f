/*
 * Drives the download state machine TBannerTransfer through whole conversations and checks the
 * actions it returns. The machine is fed by Connected, Received and Closed. Connected sends the
 * status report, and the list's bits choose banners 1 to 3 in order. Each chosen banner gets a
 * start and a file request, its chunks are appended, and an empty chunk finishes it; after the
 * last banner the machine disconnects and is Done. Bad input ends in Failed with a disconnect, a
 * close mid-file ends in Interrupted, and after either one, later bytes give no actions.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "uBannerTransfer.h"

using namespace banner;

namespace {

// Each byte becomes two lowercase hex digits. The unsigned char cast stops bytes from 0x80 up from
// sign-extending, and the 3-char buffer holds both digits and the terminator.
std::string Hex(std::string_view bytes) {
    std::string hex;
    char digits[3];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// The actions as short lines: "send <hex>", "start", "append <bytes>",
// "finish <banner> <stamp> <address> <size>", "disconnect".
std::vector<std::string> Describe(const BannerActions& actions) {
    std::vector<std::string> lines;
    for (const BannerAction& action : actions) {
        switch (action.kind) {
        case BannerAction::Send:
            lines.push_back("send " + Hex(action.bytes));
            break;
        case BannerAction::StartFile:
            lines.push_back("start");
            break;
        case BannerAction::AppendFile:
            lines.push_back("append " + action.bytes);
            break;
        case BannerAction::FinishBanner: {
            // This holds eight zero-padded hex digits plus the terminator, so 0x585D6D01 prints as
            // 585d6d01.
            char stamp[9];
            std::snprintf(stamp, sizeof stamp, "%08x", action.stamp);
            lines.push_back("finish " + std::to_string(action.banner) + " " + stamp + " " + action.address + " " +
                            std::to_string(action.fileSize));
            break;
        }
        case BannerAction::Disconnect:
            lines.push_back("disconnect");
            break;
        }
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The file requests for the stamps of List(): 0x585D6D0k for banner k.
const std::string Request1 = "send 02050002016d5d58";
const std::string Request2 = "send 02050002026d5d58";
const std::string Request3 = "send 02050002036d5d58";

class BannerTransfer : public ::testing::Test {
protected:
    // A banner list whose banner k has the stamp 0x585D6D0k and the address "http://bk.example/".
    static BannerList List(std::uint8_t bits) {
        BannerList list;
        list.bits = bits;
        for (int k = 1; k <= 3; ++k)
            list.entries[k - 1] = {0, 0x585D6D00u + k, "http://b" + std::to_string(k) + ".example/"};
        return list;
    }

    void Connect() {
        transfer.Connected(BannerStatus{});
        ASSERT_EQ(transfer.CurrentState(), TBannerTransfer::WaitingList);
    }

    Lines Receive(std::string_view bytes) { return Describe(transfer.Received(bytes)); }

    TBannerTransfer transfer;
};

// A second Connected returns nothing, so the report goes out only once per machine.
TEST_F(BannerTransfer, ConnectingSendsTheStatusReportOnce) {
    BannerStatus status;
    status.stamps = {1, 2, 3};
    status.views = {4, 5, 6};
    status.clicks = {7, 8, 9};
    status.starts = 10;
    const BannerActions actions = transfer.Connected(status);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].kind, BannerAction::Send);
    EXPECT_EQ(actions[0].bytes, BuildStatusReport(status));
    EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::WaitingList);
    EXPECT_TRUE(transfer.Connected(status).empty());
}

// The finished size is the sum of the appended chunks: "GIF89a" plus "one" is 9. Bit value 2 is
// clear, so banner 2 is skipped, and finishing banner 3 ends the conversation.
TEST_F(BannerTransfer, Bits1And4DownloadBanner1ThenBanner3ThenDisconnect) {
    Connect();
    EXPECT_EQ(Receive(BuildBannerList(List(1 | 4))), (Lines{"start", Request1}));
    EXPECT_EQ(transfer.CurrentBanner(), 1);
    EXPECT_EQ(Receive(BuildFileChunk("GIF89a") + BuildFileChunk("one")), (Lines{"append GIF89a", "append one"}));
    EXPECT_EQ(Receive(BuildFileChunk("")), (Lines{"finish 1 585d6d01 http://b1.example/ 9", "start", Request3}));
    EXPECT_EQ(transfer.CurrentBanner(), 3);
    EXPECT_EQ(Receive(BuildFileChunk("three") + BuildFileChunk("")),
              (Lines{"append three", "finish 3 585d6d03 http://b3.example/ 5", "disconnect"}));
    EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Done);
    // Nothing is taken after the machine has disconnected.
    EXPECT_TRUE(Receive(BuildFileChunk("late")).empty());
}

// Bits above the lowest three are ignored: 0xF8 selects nothing and disconnects at once, while
// 0xFA selects only banner 2. Each case starts from a fresh machine.
TEST_F(BannerTransfer, TheBitsChooseTheBannersInOrder) {
    const struct {
        std::uint8_t bits;
        std::vector<int> banners;
    } cases[] = {
        {0, {}}, {1, {1}}, {2, {2}}, {4, {3}}, {3, {1, 2}}, {6, {2, 3}}, {7, {1, 2, 3}}, {0xF8, {}}, {0xFA, {2}},
    };
    const std::string requests[] = {Request1, Request2, Request3};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bits));
        transfer = TBannerTransfer();
        Connect();
        Lines expected = c.banners.empty() ? Lines{"disconnect"} : Lines{"start", requests[c.banners[0] - 1]};
        EXPECT_EQ(Receive(BuildBannerList(List(c.bits))), expected);
        for (std::size_t i = 0; i < c.banners.size(); ++i) {
            const int k = c.banners[i];
            const std::string data = "picture " + std::to_string(k);
            expected = {"append " + data, "finish " + std::to_string(k) + " 585d6d0" + std::to_string(k) + " http://b" +
                                              std::to_string(k) + ".example/ " + std::to_string(data.size())};
            // After any banner but the last, the next banner's start and request come in the same
            // batch as its finish.
            if (i + 1 < c.banners.size()) {
                expected.push_back("start");
                expected.push_back(requests[c.banners[i + 1] - 1]);
            } else {
                expected.push_back("disconnect");
            }
            EXPECT_EQ(Receive(BuildFileChunk(data) + BuildFileChunk("")), expected);
        }
        EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Done);
    }
}

// Received must keep a partial packet until the rest arrives, so feeding the conversation one byte
// at a time gives exactly the lines of one big read.
TEST_F(BannerTransfer, OneReadAndByteByByteReadsGiveTheSameActions) {
    const std::string conversation = BuildBannerList(List(1 | 4)) + BuildFileChunk("first") + BuildFileChunk("") +
                                     BuildFileChunk("third") + BuildFileChunk("");
    Connect();
    const Lines whole = Receive(conversation);
    EXPECT_EQ(whole.back(), "disconnect");

    transfer = TBannerTransfer();
    Connect();
    Lines pieces;
    for (const char byte : conversation)
        for (const std::string& line : Receive(std::string(1, byte)))
            pieces.push_back(line);
    EXPECT_EQ(pieces, whole);
}

// ListPacket keeps the list's raw bytes, and List gives the parsed entries with the 100-character
// address intact.
TEST_F(BannerTransfer, TheWholeBannerListIsKept) {
    BannerList list = List(2);
    list.entries[1].address = std::string(100, 'u');
    const std::string packet = BuildBannerList(list);
    Connect();
    Receive(packet);
    EXPECT_EQ(transfer.ListPacket(), packet);
    ASSERT_TRUE(transfer.List());
    EXPECT_EQ(transfer.List()->entries[1].address, std::string(100, 'u'));
    EXPECT_EQ(transfer.List()->entries[2].stamp, 0x585D6D03u);
}

// A chunk is taken only while a request is outstanding, even when a valid list follows in the same
// read. Once the machine is Failed, even a good list gives no actions.
TEST_F(BannerTransfer, AChunkWithoutARequestClosesTheConnection) {
    const struct {
        const char* what;
        bool connect;
        std::string bytes;
    } cases[] = {
        {"data before the banner list", true, BuildFileChunk("GIF89a")},
        {"end of file before the banner list", true, BuildFileChunk("")},
        {"data in front of the banner list in one read", true, BuildFileChunk("x") + BuildBannerList(List(1))},
        {"data before connecting", false, BuildFileChunk("x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transfer = TBannerTransfer();
        if (c.connect)
            Connect();
        EXPECT_EQ(Receive(c.bytes), Lines{"disconnect"});
        EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Failed);
        EXPECT_TRUE(Receive(BuildBannerList(List(1))).empty());
    }
}

// The second list arrives while banner 1 is half written; the machine fails instead of starting
// over, so "part" is never finished.
TEST_F(BannerTransfer, ASecondBannerListClosesTheConnection) {
    Connect();
    Receive(BuildBannerList(List(1)) + BuildFileChunk("part"));
    EXPECT_EQ(Receive(BuildBannerList(List(2)) + BuildFileChunk("")), Lines{"disconnect"});
    EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Failed);
}

// 1048576 bytes in 8000-byte chunks make 131 full chunks and one of 576, 132 in all. With one byte
// more, the last chunk has 577 bytes and passes the limit, so the 132nd line is the disconnect,
// cut to "discon" by substr(0, 6).
TEST_F(BannerTransfer, ADownloadUpToTheLimitIsTakenAndOneByteMoreClosesTheConnection) {
    for (const std::size_t extra : {0u, 1u}) {
        SCOPED_TRACE(extra);
        transfer = TBannerTransfer();
        Connect();
        Receive(BuildBannerList(List(1 | 2)));
        // 1 MiB in chunks of 8,000 bytes, and `extra` bytes more.
        const std::size_t total = DefaultFileLimit + extra;
        Lines lines;
        for (std::size_t sent = 0; sent < total; sent += 8000)
            for (const std::string& line :
                 Receive(BuildFileChunk(std::string(std::min<std::size_t>(8000, total - sent), 'g'))))
                lines.push_back(line.substr(0, 6));
        const Lines end = Receive(BuildFileChunk(""));
        if (extra == 0) {
            EXPECT_EQ(lines, Lines(132, "append"));
            EXPECT_EQ(end, (Lines{"finish 1 585d6d01 http://b1.example/ 1048576", "start", Request2}));
        } else {
            // The chunk that goes over is not written, and the picture is never finished.
            EXPECT_EQ(lines.size(), 132u);
            EXPECT_EQ(lines.back(), "discon");
            EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Failed);
            EXPECT_TRUE(end.empty());
        }
    }
}

// The limit restarts for each picture: banner 1 takes exactly 4 bytes and finishes, banner 2 also
// takes 4, and its fifth byte fails the transfer.
TEST_F(BannerTransfer, ASmallerLimitCountsEachPictureOnItsOwn) {
    transfer = TBannerTransfer(4);
    Connect();
    Receive(BuildBannerList(List(1 | 2)));
    EXPECT_EQ(Receive(BuildFileChunk("ab") + BuildFileChunk("cd") + BuildFileChunk("")),
              (Lines{"append ab", "append cd", "finish 1 585d6d01 http://b1.example/ 4", "start", Request2}));
    EXPECT_EQ(Receive(BuildFileChunk("wxyz")), Lines{"append wxyz"});
    EXPECT_EQ(Receive(BuildFileChunk("!")), Lines{"disconnect"});
}

TEST_F(BannerTransfer, ACloseInTheMiddleOfAFileFinishesNothing) {
    Connect();
    Receive(BuildBannerList(List(1 | 2)) + BuildFileChunk("half a pic"));
    EXPECT_EQ(transfer.CurrentBanner(), 1);
    // Closed drops the current banner, so CurrentBanner becomes 0 and nothing half written is
    // finished.
    transfer.Closed();
    EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Interrupted);
    EXPECT_EQ(transfer.CurrentBanner(), 0);
    // Bytes still read from the socket after the close finish nothing.
    EXPECT_TRUE(Receive(BuildFileChunk("ture") + BuildFileChunk("")).empty());
}

TEST_F(BannerTransfer, AProtocolErrorInTheMiddleOfAFileFinishesNothing) {
    Connect();
    Receive(BuildBannerList(List(1)));
    // After "data" is appended, the three stray bytes make the machine disconnect, and the empty
    // chunk after them never finishes banner 1.
    EXPECT_EQ(Receive(BuildFileChunk("data") + std::string("\x02\x00\x00", 3) + BuildFileChunk("")),
              (Lines{"append data", "disconnect"}));
    EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Failed);
}

// Packets of kinds 0, 3 and 255 give no actions before the list, while a file is awaited, or in
// the middle of a file, and they leave the packets around them undisturbed.
TEST_F(BannerTransfer, PacketsOfOtherKindsAreIgnored) {
    Connect();
    const std::string others = BuildPacket(0, "zero") + BuildPacket(3, "three") + BuildPacket(255, "");
    EXPECT_TRUE(Receive(others).empty());
    EXPECT_EQ(Receive(BuildBannerList(List(4)) + others), (Lines{"start", Request3}));
    EXPECT_EQ(Receive(BuildFileChunk("a") + others + BuildFileChunk("")),
              (Lines{"append a", "finish 3 585d6d03 http://b3.example/ 1", "disconnect"}));
}

TEST_F(BannerTransfer, ACloseAfterTheEndChangesNothing) {
    Connect();
    // List(0) selects nothing, so the machine is already Done when the close comes, and Closed
    // leaves it Done instead of Interrupted.
    Receive(BuildBannerList(List(0)));
    transfer.Closed();
    EXPECT_EQ(transfer.CurrentState(), TBannerTransfer::Done);
}

} // namespace
