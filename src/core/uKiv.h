// The data-file coder: a static Huffman code of a 20-byte password check block followed by the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class TKIV {
public:
    static constexpr int WrongPassword = -1;
    // The block is malformed: a length beyond the destination, a stream that ends early, an oversized tree.
    static constexpr int Damaged = -2;
    // The output space given to Encode is too small for the block.
    static constexpr int NoSpace = -3;

    // Upper bound of a block's size for `length` data bytes. Huffman codes average under 9 bits per
    // symbol over a byte alphabet, and the stored tree takes at most 2559 bits.
    static constexpr std::size_t MaxEncodedSize(std::size_t length) {
        return 4 + (2559 + (length + 20) * 9 + 7) / 8 + 1;
    }

    // Codes `length` bytes of `data` with `password` into `output` and answers the block's size
    // (4 + stream bytes), or NoSpace when `capacity` is smaller than the block.
    int Encode(std::uint32_t length, const void* data, std::string_view password, void* output, std::size_t capacity);

    // Decodes a block of `size` bytes into `output`. Answers WrongPassword when the check block does not
    // match, Damaged when the block is malformed or its length exceeds `capacity`, else L + 20.
    int Decode(const void* block, std::size_t size, void* output, std::size_t capacity, std::string_view password);

    // The payload length L stored at the head of a block; 0 when the block is shorter than 4 bytes.
    static std::uint32_t StoredLength(const void* block, std::size_t size);
};
