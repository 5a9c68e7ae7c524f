/*
 * Turns text into a quoted JSON string literal, one well-formed UTF-8 sequence at a time, escaping
 * what JSON forbids raw.
 */
#include "uCliJson.h"

#include <cstdio>

#include "uCliText.h"

std::string JsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    char buf[8];
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        const std::size_t len = WellFormedUtf8Length(utf8, pos);
        if (len == 0) {
            // A byte that starts no well-formed sequence becomes an escaped backslash and xNN, so
            // a JSON reader decodes the text \xNN; a lone 0xFF byte is written as \\xFF.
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
