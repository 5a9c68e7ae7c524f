// The value under which the automatic-login password is kept: S, the coded block's length as 4 bytes
// little-endian, then the block coded with AutoPasswordKey. The value is read into a buffer of
// AutoPasswordBufferSize bytes, so a longer one cannot be read. Needs no widgets and no files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The fixed key that codes the stored automatic-login password.
inline constexpr std::string_view AutoPasswordKey = "Tolvance'sTrail";
// The size of the buffer the stored password is read into: a longer value cannot be read.
inline constexpr std::size_t AutoPasswordBufferSize = 4096;

// The password a stored value holds; empty for no password (S = 0, a single zero byte, an empty
// value) and for a value that cannot be read: longer than the buffer, S beyond the value, a block that
// does not decode.
std::string DecodeAutoPassword(std::string_view stored);

// The value that keeps the password; nullopt when the value or the password would not fit the buffer
// it is read back into.
std::optional<std::string> EncodeAutoPassword(std::string_view password);
