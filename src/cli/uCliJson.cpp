#include "uCliJson.h"

#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at `pos`, or 0 when the bytes there do not form one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t WellFormedLength(std::string_view s, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = at(pos);
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (pos + len > s.size())
        return 0;
    if (at(pos + 1) < lo || at(pos + 1) > hi)
        return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (at(pos + i) < 0x80 || at(pos + i) > 0xBF)
            return 0;
    return len;
}

} // namespace

std::string JsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    char buf[8];
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        const std::size_t len = WellFormedLength(utf8, pos);
        if (len == 0) {
            std::snprintf(buf, sizeof buf, "\\\\x%02X", byte);
            out += buf;
            ++pos;
            continue;
        }
        if (len > 1) {
            out.append(utf8.substr(pos, len));
        } else if (byte == '"') {
            out += "\\\"";
        } else if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04X", byte);
            out += buf;
        } else {
            out += static_cast<char>(byte);
        }
        pos += len;
    }
    out += '"';
    return out;
}
