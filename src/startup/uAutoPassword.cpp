#include "uAutoPassword.h"

#include "uKiv.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

std::uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteLE32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

std::string DecodeAutoPassword(std::string_view stored) {
    std::array<unsigned char, AutoPasswordBufferSize> buffer{};
    // A value that does not fit the buffer cannot be read; it counts as no password.
    if (stored.size() > buffer.size())
        return {};
    std::memcpy(buffer.data(), stored.data(), stored.size());
    const std::uint32_t size = ReadLE32(buffer.data());
    if (size == 0)
        return {};
    // The coded block must lie inside what was stored; a damaged length reads as no password.
    if (stored.size() < 4 || size > stored.size() - 4)
        return {};
    std::array<unsigned char, AutoPasswordBufferSize> decoded{};
    TKIV kiv;
    if (kiv.Decode(buffer.data() + 4, size, decoded.data(), decoded.size(), AutoPasswordKey) < 0)
        return {};
    const std::uint32_t length = TKIV::StoredLength(buffer.data() + 4, size);
    return std::string(reinterpret_cast<const char*>(decoded.data()), length);
}

std::optional<std::string> EncodeAutoPassword(std::string_view password) {
    // The password is decoded into a buffer of that size too: a longer one, however well it codes,
    // would not read back.
    if (password.size() > AutoPasswordBufferSize)
        return std::nullopt;
    // S and the coded block together must fit the buffer they are read back into.
    std::array<unsigned char, AutoPasswordBufferSize> value{};
    TKIV kiv;
    const int size = kiv.Encode(static_cast<std::uint32_t>(password.size()), password.data(), AutoPasswordKey,
                                value.data() + 4, value.size() - 4);
    if (size < 0)
        return std::nullopt;
    WriteLE32(value.data(), static_cast<std::uint32_t>(size));
    return std::string(reinterpret_cast<const char*>(value.data()), static_cast<std::size_t>(size) + 4);
}
