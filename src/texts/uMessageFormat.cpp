/*
 * Rewrites message texts byte by byte while keeping double-byte characters whole. When the current
 * code page says a byte leads a two-byte character and another byte follows, both are copied
 * unexamined, so a trail byte equal to "|" or "%" is never taken as markup. BreakMessageLines
 * turns each "|" into CR LF; FormatMessageText fills "%s" and "%d" from the argument list in
 * order.
 */
#include "uMessageFormat.h"

#include "uCodePage.h"

std::string BreakMessageLines(std::string_view text) {
    const CodePage& cp = CodePage::Current();
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lead byte as the very last byte has no partner; it is handled by the later branches
        // like any single byte.
        if (cp.IsLeadByte(byte) && i + 1 < text.size()) {
            result += text[i];
            result += text[++i];
        } else if (byte == '|') {
            result += "\r\n";
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string FormatMessageText(std::string_view format, const std::vector<MsgArg>& args) {
    const CodePage& cp = CodePage::Current();
    std::string result;
    result.reserve(format.size());
    std::size_t next = 0; // the next argument to use
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (cp.IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < format.size()) {
            result += c;
            result += format[++i];
            continue;
        }
        // A "%" as the last byte has no directive after it and is copied as it stands.
        if (c != '%' || i + 1 == format.size()) {
            result += c;
            continue;
        }
        const char type = format[i + 1];
        if (type == '%') {
            result += '%';
            ++i;
        } else if (type == 's' || type == 'S' || type == 'd' || type == 'D') {
            // Each s or d directive uses up the next argument even when it cannot fill it. With
            // args {1} and format "%s %d", "%s" stays as written because 1 is an int, and "%d"
            // then finds no argument left and stays as well.
            const MsgArg* arg = next < args.size() ? &args[next] : nullptr;
            ++next;
            if (arg && (type == 's' || type == 'S') && std::holds_alternative<std::string>(*arg))
                result += std::get<std::string>(*arg);
            else if (arg && (type == 'd' || type == 'D') && std::holds_alternative<int>(*arg))
                result += std::to_string(std::get<int>(*arg));
            else
                result.append(format.substr(i, 2));
            ++i;
        } else {
            result += c; // an unknown directive stays as written
        }
    }
    return result;
}
