/*
 * Feeds TBannerReceiveBuffer reads the way a socket would deliver them, then checks which packets
 * it hands over. A read can hold several packets, part of one, or more than the buffer's capacity.
 * Complete packets come out in order, while an incomplete tail stays buffered. A length that
 * cannot be true fails the buffer until Clear, and every later read is refused. A buffer that does
 * not begin with the type byte is dropped without failing, and a handler returning false drops
 * whatever is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uBannerProtocol.h"

using namespace banner;

namespace {

// The largest whole packet, frame and kind included, that the buffer takes, and the most it may
// ever hold.
constexpr std::size_t Capacity = TBannerReceiveBuffer::ReceiveCapacity;

// A receive buffer that keeps every packet handed over, as the bytes it was given.
class BannerReceiveBuffer : public ::testing::Test {
protected:
    bool Feed(std::string_view bytes) {
        // Each packet's raw bytes must be the frame, the kind byte and the body, with the kind at
        // index 3. Returning true asks for the next packet.
        const bool ok = buffer.Append(bytes, [this](const BannerPacket& packet) {
            EXPECT_EQ(packet.bytes.size(), FrameSize + 1 + packet.body.size());
            EXPECT_EQ(static_cast<unsigned char>(packet.bytes[3]), packet.kind);
            packets.emplace_back(packet.bytes);
            return true;
        });
        // Checked after every read, however large: the buffer never holds more than Capacity
        // bytes.
        EXPECT_LE(buffer.Size(), Capacity);
        return ok;
    }

    // A packet whose header says `length` whatever follows.
    static std::string Header(std::uint16_t length, char kind) {
        // Low byte first, as on the wire. The kind is placed whether or not the length suits it.
        return {'\x02', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8), kind};
    }

    TBannerReceiveBuffer buffer;
    std::vector<std::string> packets;
};

TEST_F(BannerReceiveBuffer, TwoPacketsInOneReadAreBothHandedOverInOrder) {
    const std::string first = BuildFileChunk("GIF89a");
    const std::string second = BuildPacket(9, "other");
    const std::string third = BuildFileChunk("");
    // Two whole packets plus the first 2 bytes of a third go in one read. The two come out and the
    // 2 bytes wait for the rest.
    EXPECT_TRUE(Feed(first + second + third.substr(0, 2)));
    EXPECT_EQ(packets, (std::vector<std::string>{first, second}));
    EXPECT_EQ(buffer.Size(), 2u);
    EXPECT_TRUE(Feed(third.substr(2)));
    EXPECT_EQ(packets.back(), third);
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST_F(BannerReceiveBuffer, APacketSplitByteByByteIsHandedOverOnceWhenComplete) {
    BannerList list;
    list.bits = 1;
    list.entries[0].address = "http://example.com/";
    const std::string packet = BuildBannerList(list) + BuildFileChunk("xy");
    for (std::size_t i = 0; i < packet.size(); ++i) {
        EXPECT_TRUE(Feed(packet.substr(i, 1)));
        // Nothing comes out until the last byte of the list arrives, then one packet until the
        // chunk's last byte, then two.
        const std::size_t expected = i + 1 < BannerListSize ? 0 : i + 1 < packet.size() ? 1 : 2;
        ASSERT_EQ(packets.size(), expected) << "after byte " << i;
    }
    EXPECT_EQ(packets[0], BuildBannerList(list));
    EXPECT_EQ(packets[1], BuildFileChunk("xy"));
}

TEST_F(BannerReceiveBuffer, UntrustworthyLengthsAreProtocolErrors) {
    // A length of 0 cannot even cover the kind, and Capacity - 3 + 1 makes a packet of Capacity +
    // 1 bytes. A kind 1 list needs exactly BannerListLength, but the kind is only known once its
    // byte arrives, so the last case fails on its second read.
    const struct {
        const char* what;
        std::vector<std::string> reads; // the error shows with the last read
    } cases[] = {
        {"length 0", {Header(0, 2)}},
        {"length 0 after a good packet in the same read", {BuildFileChunk("a") + Header(0, 2).substr(0, 3)}},
        {"one byte more than the buffer holds", {Header(static_cast<std::uint16_t>(Capacity - 3 + 1), 2)}},
        {"the largest length", {Header(0xFFFF, 2) + std::string(100, 'x')}},
        {"banner list one byte short", {Header(BannerListLength - 1, 1)}},
        {"banner list one byte long", {Header(BannerListLength + 1, 1)}},
        {"banner list of one byte", {Header(1, 1)}},
        {"banner list length with the kind in a later read", {Header(5, 1).substr(0, 3), "\x01"}},
    };
    for (const auto& c : cases) {
        // Clear also lifts the failure, since the next case's earlier reads must succeed again.
        buffer.Clear();
        for (std::size_t i = 0; i + 1 < c.reads.size(); ++i)
            EXPECT_TRUE(Feed(c.reads[i])) << c.what;
        EXPECT_FALSE(Feed(c.reads.back())) << c.what;
        EXPECT_TRUE(buffer.Failed()) << c.what;
        EXPECT_EQ(buffer.Size(), 0u) << c.what;
        // Nothing more of the connection is read.
        EXPECT_FALSE(Feed(BuildFileChunk("later"))) << c.what;
    }
    // Across all the cases, only the good chunk read ahead of a zero length got through.
    EXPECT_EQ(packets, std::vector<std::string>{BuildFileChunk("a")});
}

TEST_F(BannerReceiveBuffer, APacketThatFillsTheBufferExactlyIsTaken) {
    // A body of Capacity - 4 gives Capacity bytes with frame and kind. Two such packets in one
    // read must both be taken.
    const std::string largest = BuildFileChunk(std::string(Capacity - 4, 'p'));
    ASSERT_EQ(largest.size(), Capacity);
    EXPECT_TRUE(Feed(largest + largest));
    EXPECT_EQ(packets, (std::vector<std::string>{largest, largest}));
}

TEST_F(BannerReceiveBuffer, ABufferNotStartingWithThePacketTypeIsDropped) {
    // The whole read goes, also the good packet behind the stray byte.
    EXPECT_TRUE(Feed("\x05" + BuildFileChunk("a")));
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_TRUE(packets.empty());
    // Stray bytes behind a packet go as well, the packet itself is handed over.
    EXPECT_TRUE(Feed(BuildFileChunk("b") + "\x07\x02\x01\x00"));
    EXPECT_EQ(packets, std::vector<std::string>{BuildFileChunk("b")});
    EXPECT_EQ(buffer.Size(), 0u);
    // A dropped buffer is not a failure: the next packet is read.
    EXPECT_TRUE(Feed(BuildFileChunk("c")));
    EXPECT_EQ(packets.back(), BuildFileChunk("c"));
}

TEST_F(BannerReceiveBuffer, AFloodInOneReadNeverGoesBeyondTheCapacity) {
    // 300 KB in one read: full-size packets, other kinds in between, and a tail that stays behind.
    std::string flood;
    std::vector<std::string> expected;
    for (int i = 0; i < 37; ++i) {
        // Round i adds a chunk of Capacity - i bytes and a kind 3 + i packet with an i-byte body,
        // so both sizes and kinds vary over the 74 packets.
        expected.push_back(BuildFileChunk(std::string(Capacity - 4 - i, static_cast<char>('a' + i % 26))));
        expected.push_back(BuildPacket(static_cast<std::uint8_t>(3 + i), std::string(i, 'o')));
    }
    for (const std::string& packet : expected)
        flood += packet;
    // A full-size chunk short of its last byte must wait whole, one byte below Capacity, until the
    // final "t" arrives.
    const std::string tail = BuildFileChunk(std::string(Capacity - 4, 't')).substr(0, Capacity - 1);
    flood += tail;
    ASSERT_GT(flood.size(), 300000u);

    EXPECT_TRUE(Feed(flood));
    EXPECT_EQ(packets, expected);
    EXPECT_EQ(buffer.Size(), tail.size());
    EXPECT_TRUE(Feed("t"));
    EXPECT_EQ(packets.size(), expected.size() + 1);
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST_F(BannerReceiveBuffer, AHandlerThatStopsDropsTheRest) {
    int handed = 0;
    const std::string two = BuildFileChunk("a") + BuildFileChunk("b") + BuildFileChunk("c").substr(0, 2);
    // The handler stops after the first packet. The second and the partial third are thrown away,
    // and Append still reports no failure.
    EXPECT_TRUE(buffer.Append(two, [&](const BannerPacket&) { return ++handed < 1; }));
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_FALSE(buffer.Failed());
}

} // namespace
