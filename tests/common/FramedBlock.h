// Framed blocks of the data-file format, built byte by byte for fixtures: any payload (a damaged file
// has payloads of the wrong length) under any password.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "uKiv.h"

inline std::string Frame(const void* payload, std::uint32_t length, std::string_view password) {
    std::string block(TKIV::MaxEncodedSize(length), '\0');
    const int n = TKIV().Encode(length, payload, password, block.data(), block.size());
    block.resize(static_cast<std::size_t>(n));
    const auto s = static_cast<std::uint32_t>(n);
    return std::string{static_cast<char>(s), static_cast<char>(s >> 8), static_cast<char>(s >> 16),
                       static_cast<char>(s >> 24)} +
           block;
}
