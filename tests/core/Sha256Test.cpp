/*
 * Checks the hashing class two ways. Its one-call Of with Hex must reproduce fixed digests,
 * including one for a million-byte message. Feeding a message to Add in pieces of many sizes and
 * calling Finish must give the same digest as hashing the whole message at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "uSha256.h"

namespace {

TEST(Sha256, MatchesTheStandardTestVectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSha256::Hex(TSha256::Of(c.message)), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256, PiecesOfAnyLengthGiveTheDigestOfTheWhole) {
    std::string message;
    for (int i = 0; i < 1000; ++i)
        message += static_cast<char>(i * 37 + i / 7);
    const Sha256Digest whole = TSha256::Of(message);
    // The sizes sit at 1, at 55 and 56 (where SHA-256 padding stops fitting in the current 64-byte
    // block), and at 63 to 65 around the block length. The size 999 splits the 1000 bytes into 999
    // and a final single byte.
    for (const std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 999u}) {
        TSha256 sha;
        for (std::size_t at = 0; at < message.size(); at += piece)
            sha.Add(message.data() + at, std::min(piece, message.size() - at));
        EXPECT_EQ(sha.Finish(), whole) << piece;
    }
}

} // namespace
