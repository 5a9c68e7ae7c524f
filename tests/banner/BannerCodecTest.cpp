/*
 * Checks the banner protocol's byte layouts against bytes written out by hand: the status report,
 * the file request and chunk packets, and the banner list both parsed and built. Every packet
 * starts with the type byte 2, then a 16-bit little-endian length that counts the kind byte and
 * the body, then the kind. For example, the file request for 0xA0B0C0D3 is 02 05 00 02 followed by
 * the stamp, low byte first. ListBytes lays lists out on its own, so the builder and the parser
 * are not checked only against each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "uBannerProtocol.h"

using namespace banner;

namespace {

// Lower-case hex, high nibble first, so the byte 0xA1 gives a1 and the expected strings read in
// wire order.
std::string Hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += Digits[b >> 4];
        hex += Digits[b & 15];
    }
    return hex;
}

// A banner list laid out byte by byte, independently of BuildBannerList: every entry's unused field is
// 0x11111111 * banner, its stamp 0xA0B0C0D0 + banner, and its address field holds `fields[banner - 1]`
// (100 bytes, as they go on the wire).
std::string ListBytes(std::uint8_t bits, const std::string (&fields)[3]) {
    // The header is type 2, length 0x0146 = 326 and kind 1, then the bits byte. Three entries of 4
    // + 4 + 100 bytes follow, 329 bytes in all.
    std::string packet = {'\x02', '\x46', '\x01', '\x01', static_cast<char>(bits)};
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t unused = 0x11111111u * (i + 1);
        const std::uint32_t stamp = 0xA0B0C0D0u + (i + 1);
        for (const std::uint32_t value : {unused, stamp})
            for (int shift = 0; shift < 32; shift += 8)
                packet += static_cast<char>(value >> shift & 0xFF);
        packet += fields[i];
    }
    return packet;
}

std::string Field(std::string_view text) {
    // resize pads with zero bytes or cuts, so every field comes out exactly ClickAddressSize bytes
    // long.
    std::string field(text);
    field.resize(ClickAddressSize, '\0');
    return field;
}

TEST(BannerCodec, StatusReportIsLaidOutByteForByte) {
    BannerStatus status;
    status.stamps = {0x11223344, 0, 0xA1B2C3D4};
    // The extremes 0xFFFFFFFF and 0xFFFF check that views and clicks are written at their full
    // width.
    status.views = {7, 0x01020304, 0xFFFFFFFF};
    status.clicks = {0x1234, 0, 0xFFFF};
    status.starts = 0x00000105;
    status.charset = 129;
    status.languageId = 0x0412;

    const std::string report = BuildStatusReport(status);
    ASSERT_EQ(report.size(), StatusReportSize);
    EXPECT_EQ(Hex(report), "022a0001" // frame (2, 42) and kind 1
                           "44332211"
                           "07000000"
                           "3412" // banner 1: stamp, views, clicks
                           "00000000"
                           "04030201"
                           "0000" // banner 2
                           "d4c3b2a1"
                           "ffffffff"
                           "ffff"     // banner 3
                           "05010000" // starts
                           "02000140" // 0x40010002
                           "81"       // character set 129
                           "1204");   // language 0x0412
}

TEST(BannerCodec, FileRequestAndChunksAreFramed) {
    EXPECT_EQ(Hex(BuildFileRequest(0xA0B0C0D3)), "02050002d3c0b0a0");
    EXPECT_EQ(Hex(BuildFileChunk("")), "02010002");
    EXPECT_EQ(Hex(BuildFileChunk("GIF")), "02040002474946");
    // The largest body a 16-bit length can carry; more is cut off rather than wrapping the length.
    const std::string full = BuildPacket(7, std::string(70000, 'x'));
    // 3 header bytes and a length of 65535. That length counts the kind, so only 65534 of the
    // 70000 body bytes are kept.
    EXPECT_EQ(full.size(), 3u + 65535u);
    EXPECT_EQ(Hex(full.substr(0, 4)), "02ffff07");
}

TEST(BannerCodec, BannerListReadsBitsStampsAndAddresses) {
    const std::string address100(100, 'a');
    const std::string address99 = "http://example.com/" + std::string(80, 'b');
    ASSERT_EQ(address99.size(), 99u);
    // The second field is 99 bytes plus a terminator. The third is padded by Field and ends in
    // bytes above 0x7F, which must come back as they stand.
    const std::string fields[3] = {address100, address99 + '\0', Field("http://x.kr/\xb0\xa1")};
    std::string packet = ListBytes(0x05, fields);
    ASSERT_EQ(packet.size(), BannerListSize);

    const std::optional<BannerList> list = ParseBannerList(packet);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->bits, 0x05);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->entries[i].unused, 0x11111111u * (i + 1));
        EXPECT_EQ(list->entries[i].stamp, 0xA0B0C0D0u + (i + 1));
    }
    // A 100-byte address fills the field and is taken whole; a shorter one ends at its terminator.
    EXPECT_EQ(list->entries[0].address, address100);
    EXPECT_EQ(list->entries[1].address, address99);
    EXPECT_EQ(list->entries[2].address, "http://x.kr/\xb0\xa1");
}

TEST(BannerCodec, BytesBehindAnAddressTerminatorAreNotPartOfIt) {
    // The first field has text behind its terminator, and the third starts with one, so both are
    // read only up to the first zero byte.
    const std::string fields[3] = {Field(std::string("abc\0def", 7)), Field(""), Field(std::string(1, '\0') + "x")};
    const std::optional<BannerList> list = ParseBannerList(ListBytes(0, fields));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entries[0].address, "abc");
    EXPECT_EQ(list->entries[1].address, "");
    EXPECT_EQ(list->entries[2].address, "");
}

TEST(BannerCodec, OnlyAWholeBannerListPacketIsRead) {
    const std::string fields[3] = {Field("a"), Field("b"), Field("c")};
    const std::string good = ListBytes(1, fields);
    ASSERT_TRUE(ParseBannerList(good));
    // Each bad case differs from a good list in one place. \x47\x01 claims 327, one more than a
    // list's length; \x02 stands in place of kind 1; \x03 stands in place of type 2.
    const struct {
        const char* what;
        std::string packet;
    } cases[] = {
        {"one byte short", good.substr(0, BannerListSize - 1)},
        {"one byte more", good + '\0'},
        {"empty", ""},
        {"wrong type", "\x03" + good.substr(1)},
        {"wrong length", good.substr(0, 1) + "\x47\x01" + good.substr(3)},
        {"wrong kind", good.substr(0, 3) + "\x02" + good.substr(4)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseBannerList(c.packet)) << c.what;
}

TEST(BannerCodec, BuiltBannerListReadsBack) {
    BannerList list;
    list.bits = 6;
    // Entry 3's 120-byte address is longer than the field. The unused values differ per entry to
    // show that they travel too.
    list.entries[0] = {1, 0x585D6DAF, std::string(100, 'z')};
    list.entries[1] = {2, 0x00210000, ""};
    list.entries[2] = {3, 0xFFFFFFFF, std::string(120, 'q')};
    const std::string packet = BuildBannerList(list);
    ASSERT_EQ(packet.size(), BannerListSize);
    const std::optional<BannerList> back = ParseBannerList(packet);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bits, 6);
    EXPECT_EQ(back->entries[0].address, std::string(100, 'z'));
    EXPECT_EQ(back->entries[1].stamp, 0x00210000u);
    EXPECT_EQ(back->entries[2].address, std::string(100, 'q')); // cut to the field
    EXPECT_EQ(back->entries[2].unused, 3u);
}

} // namespace
