/*
 * Tests TKIV, which codes a buffer and a password into a block and decodes it back. The block
 * starts with a 4-byte little-endian length, then a code tree, then the coded stream. Blocks are
 * compared byte for byte with reference files, and round-tripped with the right password and with
 * wrong ones. Malformed, cut and random blocks check the Damaged and WrongPassword answers and
 * that no memory outside the buffers is touched. The helpers size buffers as a caller must: Encode
 * gets MaxEncodedSize bytes, Decode gets room for the stored data length, and a successful Decode
 * answers that length plus 20.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TempDir.h"
#include "uKiv.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Sizes the output with MaxEncodedSize and trims it to the count Encode answers; a failure gives
// an empty block and a failed expectation.
Bytes Encode(const Bytes& data, std::string_view password) {
    Bytes out(TKIV::MaxEncodedSize(data.size()));
    const int n = TKIV().Encode(static_cast<std::uint32_t>(data.size()), data.data(), password, out.data(), out.size());
    EXPECT_GT(n, 0);
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return out;
}

// Decodes into a buffer of `capacity` bytes; answers the result and the data.
std::pair<int, Bytes> Decode(const Bytes& block, std::string_view password, std::size_t capacity = 8192) {
    Bytes out(capacity);
    const int r = TKIV().Decode(block.data(), block.size(), out.data(), out.size(), password);
    // Success answers the data length plus 20, so 12 decoded bytes answer 32; any answer below 20
    // leaves the data empty.
    out.resize(r >= 20 ? static_cast<std::size_t>(r - 20) : 0);
    return {r, out};
}

Bytes Fixture(const std::string& name) {
    const std::string s = ReadBytes(std::string(VORKEY_TEST_DATA) + "/" + name);
    return Bytes(s.begin(), s.end());
}

// The same seed always gives the same bytes; each byte is the low 8 bits of one mt19937 draw.
Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

// 512 bytes in which each value from 0 to 255 appears exactly twice.
Bytes AllValuesTwice() {
    Bytes b;
    for (int round = 0; round < 2; ++round)
        for (int v = 0; v < 256; ++v)
            b.push_back(static_cast<unsigned char>(v));
    return b;
}

// Blocks written by an independent bit-by-bit model of the coder (tests/tools/kiv_reference.py).
TEST(Kiv, EncodesByteForByteAsTheReferenceModel) {
    // Each of the 20 characters of the phrase, XORed with 0x17, gives the password for the
    // empty-data reference.
    std::string sameByte;
    for (char c : std::string_view("Moravine, it's so fa"))
        sameByte += static_cast<char>(c ^ 0x17);
    const struct {
        const char* file;
        Bytes data;
        std::string password;
    } cases[] = {
        {"kiv_empty_nopwd.bin", {}, ""},
        {"kiv_hello.bin", Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'}, "master"},
        {"kiv_all_bytes.bin", AllValuesTwice(), "exactly-twenty-chars"},
        {"kiv_same_byte.bin", {}, sameByte},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.data, c.password), Fixture(c.file)) << c.file;
        const auto [r, data] = Decode(Fixture(c.file), c.password);
        // Decoding a reference block must give back its data and answer its length plus 20.
        EXPECT_EQ(r, static_cast<int>(c.data.size() + 20)) << c.file;
        EXPECT_EQ(data, c.data) << c.file;
    }
}

TEST(Kiv, RoundTripsAndRefusesOtherPasswords) {
    const std::string twenty(20, 'p');
    const struct {
        Bytes data;
        std::string password;
    } cases[] = {
        {{}, ""},
        {{}, "pw"},
        {Bytes(4609, 0), ""},
        {Bytes(4609, 0), twenty},
        {Bytes(1, 0xFF), "x"},
        {AllValuesTwice(), "all values"},
        {Random(4609, 1), "random"},
        {Random(100000, 2), "large"},
    };
    for (const auto& c : cases) {
        const Bytes block = Encode(c.data, c.password);
        // The capacity is the data length plus one, so for empty data it is a single byte.
        const auto [r, data] = Decode(block, c.password, c.data.size() + 1);
        EXPECT_EQ(r, static_cast<int>(c.data.size() + 20));
        EXPECT_EQ(data, c.data);
        // The "x" prefix changes the first password byte; for the twenty-byte password it also
        // pushes the last byte out of the twenty that count.
        EXPECT_EQ(Decode(block, "x" + c.password, c.data.size()).first, TKIV::WrongPassword);
        // An empty password opens only blocks coded with an empty password.
        EXPECT_EQ(Decode(block, "", c.data.size()).first, c.password.empty() ? r : TKIV::WrongPassword);
        EXPECT_EQ(Encode(c.data, c.password), block) << "coding is deterministic";
    }
}

TEST(Kiv, OnlyTheFirstTwentyPasswordBytesCount) {
    const Bytes data = Random(300, 3);
    const std::string twenty = "abcdefghijklmnopqrst";
    const Bytes block = Encode(data, twenty);
    // Bytes after the twentieth leave the block unchanged, while dropping the twentieth is
    // refused.
    EXPECT_EQ(Encode(data, twenty + "u"), block);
    EXPECT_EQ(Encode(data, twenty + "uvwxyz"), block);
    EXPECT_EQ(Decode(block, twenty + "anything").second, data);
    EXPECT_EQ(Decode(block, twenty.substr(0, 19)).first, TKIV::WrongPassword);
}

TEST(Kiv, SingleValueBufferIsANineBitTree) {
    // The password whose check block is all zero bytes, over zero data: one leaf, codes of length 0.
    std::string password;
    for (char c : std::string_view("Moravine, it's so fa"))
        password += c;
    const Bytes block = Encode(Bytes(50, 0), password);
    // Four bytes hold the little-endian length 50, then the 9-bit tree is padded to two zero
    // bytes; codes of length 0 add no stream bits.
    EXPECT_EQ(block, (Bytes{50, 0, 0, 0, 0x00, 0x00}));
    EXPECT_EQ(Decode(block, password).second, Bytes(50, 0));
    EXPECT_EQ(Decode(block, "other").first, TKIV::WrongPassword);
}

TEST(Kiv, AllByteValuesUseEveryInternalNode) {
    const Bytes block = Encode(AllValuesTwice(), "");
    // 256 leaves of 9 bits and 255 internal nodes of 1 bit head the stream.
    EXPECT_GE(block.size(), 4 + (256 * 9 + 255) / 8);
    EXPECT_EQ(Decode(block, "").second, AllValuesTwice());
}

TEST(Kiv, EncodeRefusesTooSmallOutput) {
    const Bytes data = Random(1000, 4);
    const Bytes block = Encode(data, "pw");
    // One byte below the block's real size gives NoSpace; the exact size succeeds and answers that
    // size.
    Bytes out(block.size() - 1);
    EXPECT_EQ(TKIV().Encode(1000, data.data(), "pw", out.data(), out.size()), TKIV::NoSpace);
    out.resize(block.size());
    EXPECT_EQ(TKIV().Encode(1000, data.data(), "pw", out.data(), out.size()), static_cast<int>(block.size()));
}

TEST(Kiv, WorstCaseRecordFitsTheBound) {
    // Text fields filled to their limits with varied bytes code to more than 4096 bytes.
    const Bytes data = Random(4609, 5);
    const Bytes block = Encode(data, "pw");
    EXPECT_GT(block.size(), 4096u);
    EXPECT_LE(block.size(), TKIV::MaxEncodedSize(4609));
}

TEST(Kiv, RejectsMalformedBlocks) {
    const Bytes good = Encode(Random(260, 6), "pw");
    // Overwrites the 4-byte little-endian length of a good block; 5000 (0x1388), for one, becomes
    // the bytes 0x88, 0x13, 0, 0.
    auto withLength = [&](std::uint32_t length) {
        Bytes b = good;
        b[0] = static_cast<unsigned char>(length);
        b[1] = static_cast<unsigned char>(length >> 8);
        b[2] = static_cast<unsigned char>(length >> 16);
        b[3] = static_cast<unsigned char>(length >> 24);
        return b;
    };
    // A tree of 256 internal nodes: the bit 1 repeated.
    Bytes deepTree = {0, 0, 0, 0};
    // 64 bytes of 0xFF give 512 one bits, more internal-node bits than a tree of 256 leaves can
    // have.
    deepTree.resize(4 + 64, 0xFF);

    // The destination must hold the whole stored length: a capacity of 259 for 260 stored bytes is
    // refused.
    EXPECT_EQ(Decode(good, "pw", 259).first, TKIV::Damaged) << "stored length beyond the destination";
    EXPECT_EQ(Decode(withLength(0xFFFFFFFFu), "pw", 260).first, TKIV::Damaged);
    EXPECT_EQ(Decode(withLength(5000), "pw", 8192).first, TKIV::Damaged) << "stream ends before all symbols";
    EXPECT_EQ(Decode(Bytes(good.begin(), good.begin() + 40), "pw").first, TKIV::Damaged) << "cut block";
    EXPECT_EQ(Decode(Bytes{1, 0}, "pw").first, TKIV::Damaged) << "shorter than its length field";
    EXPECT_EQ(Decode(Bytes{0, 0, 0, 0}, "pw").first, TKIV::Damaged) << "no tree";
    EXPECT_EQ(Decode(deepTree, "pw").first, TKIV::Damaged) << "more than 255 internal nodes";
}

TEST(Kiv, NeverReadsOrWritesOutOfBoundsOnGarbage) {
    // Random blocks and every cut of a good one: any answer is fine, memory errors are not (run under ASan).
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        Bytes b = Random(rng() % 64, rng());
        // Zeroing bytes 2 and 3 keeps the stored length below 65536; a success can answer at most
        // 300 + 20, since the capacity is 300.
        if (b.size() >= 4)
            b[2] = b[3] = 0;
        const auto [r, data] = Decode(b, "", 300);
        EXPECT_TRUE(r == TKIV::Damaged || r == TKIV::WrongPassword || (r >= 20 && r <= 320));
    }
    const Bytes good = Encode(Random(4609, 8), "pw");
    // Every strict prefix of a good block, the empty one included, must be refused as Damaged.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        const Bytes part(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(Decode(part, "pw", 4609).first, TKIV::Damaged) << cut;
    }
}

} // namespace
