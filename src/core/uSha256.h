// SHA-256 of a byte stream: the digest that tells whether a data file is still the one that was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Sha256Digest = std::array<std::uint8_t, 32>;

class TSha256 {
public:
    TSha256();
    // Adds bytes to the stream.
    void Add(const void* data, std::size_t size);
    // The digest of every byte added; the object is spent afterwards.
    Sha256Digest Finish();

    static Sha256Digest Of(std::string_view bytes);
    // The digest in 64 lower-case hexadecimal digits.
    static std::string Hex(const Sha256Digest& digest);

private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;     // bytes waiting in block_
    std::uint64_t length_ = 0; // bytes added in all
};
