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
                 name + " holds the character \"" + ch + "\", which code page " + ctx.codePage.Name() + " cannot hold");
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
    const std::string text = ToUtf8Text(ctx, bytes);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            shown += HexByte(byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080 to U+009F, the C1 controls, which some terminals obey as well
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", next);
            shown += buf;
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}
