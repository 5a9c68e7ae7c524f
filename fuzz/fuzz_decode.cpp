// Arbitrary bytes as a coded block: the decoder must never read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uKiv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the destination size, so short and exact destinations are both exercised.
    if (size < 1)
        return 0;
    const std::size_t capacity = data[0] < 128 ? 260 : 4609;
    std::vector<std::uint8_t> block(data + 1, data + size); // exact size, so ASan sees any overread
    std::vector<std::uint8_t> out(capacity);
    TKIV kiv;
    const int r = kiv.Decode(block.data(), block.size(), out.data(), out.size(), "password");
    if (r >= 0 && static_cast<std::size_t>(r) > capacity + 20)
        __builtin_trap();
    return 0;
}
