#include "uCliText.h"

#include <cstdio>

#include "uCodePage.h"

namespace {

// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that cannot start one.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

std::string HexByte(unsigned char byte) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", byte);
    return buf;
}

// The text for a terminal: control characters as \xNN (C0 and DEL) or \uNNNN (the C1 controls U+0080
// to U+009F, which some terminals obey as well), bytes that are not part of well-formed UTF-8 as \xNN,
// and with `escapeBackslash` a backslash as \\, so that such escapes cannot be mistaken for the text.
std::string EscapeForTerminal(std::string_view text, bool escapeBackslash) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        const std::size_t len = WellFormedUtf8Length(text, pos);
        if (len == 0 || (len == 1 && (byte < 0x20 || byte == 0x7F))) {
            shown += HexByte(byte);
            ++pos;
            continue;
        }
        const auto next = len == 2 ? static_cast<unsigned char>(text[pos + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", next);
            shown += buf;
        } else if (byte == '\\' && escapeBackslash) {
            shown += "\\\\";
        } else {
            shown.append(text.substr(pos, len));
        }
        pos += len;
    }
    return shown;
}

// The first character of `utf8` that the code page cannot hold, for the message; empty when none is found.
std::string FirstUnconvertible(const CodePage& codePage, std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(utf8[pos]));
        if (len == 0 || pos + len > utf8.size())
            return {};
        std::string_view ch = utf8.substr(pos, len);
        if (!codePage.FromUtf8(ch))
            return std::string(ch);
        pos += len;
    }
    return {};
}

} // namespace

std::optional<std::string> ToCodePage(CliContext& ctx, std::string_view what, std::string_view utf8,
                                      std::size_t maxBytes) {
    const std::string name(what);
    if (utf8.find('\0') != std::string_view::npos) {
        Fail(ctx, ExitFailure, name + " holds a zero byte");
        return std::nullopt;
    }
    std::optional<std::string> bytes = ctx.codePage.FromUtf8(utf8);
    if (!bytes) {
        const std::string ch = FirstUnconvertible(ctx.codePage, utf8);
        if (ch.empty())
            Fail(ctx, ExitFailure, name + " is not valid UTF-8 text");
        else
            Fail(ctx, ExitFailure,
                 name + " holds the character \"" + ArgForDisplay(ch) + "\", which code page " + ctx.codePage.Name() +
                     " cannot hold");
        return std::nullopt;
    }
    if (maxBytes != 0 && bytes->size() > maxBytes) {
        Fail(ctx, ExitFailure,
             name + " is " + std::to_string(bytes->size()) + " bytes long in code page " + ctx.codePage.Name() +
                 "; at most " + std::to_string(maxBytes) + " are allowed");
        return std::nullopt;
    }
    return bytes;
}

std::string ToUtf8Text(const CliContext& ctx, std::string_view bytes) {
    return ctx.codePage.ToUtf8Escaped(bytes);
}

std::string ForDisplay(const CliContext& ctx, std::string_view bytes) {
    return EscapeForTerminal(ToUtf8Text(ctx, bytes), false);
}

std::string ArgForDisplay(std::string_view text) {
    return EscapeForTerminal(text, true);
}

std::string MessageForTerminal(std::string_view text) {
    return EscapeForTerminal(text, false);
}

std::size_t WellFormedUtf8Length(std::string_view s, std::size_t pos) {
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
