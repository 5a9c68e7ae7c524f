// Message texts as a language file may hold them, with arguments: "|" line breaks and the "%s" and
// "%d" placeholders (code page 949, so double-byte characters are among them). The input is
// FORMAT NUL ARGUMENT NUL ARGUMENT ...; an argument that starts with "#" is an integer made of its
// other bytes, any other argument a text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uMessageFormat.h"

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> parts;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const std::size_t nul = input.find('\0');
        parts.push_back(input.substr(0, nul));
        if (nul == std::string_view::npos)
            break;
        input.remove_prefix(nul + 1);
    }
    const std::string_view format = parts.front();
    std::vector<MsgArg> args;
    std::size_t argumentBytes = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view arg = parts[i];
        if (!arg.empty() && arg.front() == '#') {
            int number = 0;
            for (char c : arg.substr(1, 9))
                number = number * 10 + static_cast<unsigned char>(c) % 10;
            args.emplace_back(number * (arg.size() % 2 == 0 ? -1 : 1));
            argumentBytes += 11;
        } else {
            args.emplace_back(std::string(arg));
            argumentBytes += arg.size();
        }
    }

    // Each placeholder takes at most one argument, and an argument is never read as a format.
    const std::string text = FormatMessageText(format, args);
    if (text.size() > format.size() + argumentBytes)
        __builtin_trap();
    // Without arguments every placeholder stays as written and only "%%" becomes "%".
    const std::string bare = FormatMessageText(format, {});
    if (IsAscii(format)) {
        std::string expected;
        for (std::size_t i = 0; i < format.size(); ++i) {
            expected += format[i];
            if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%')
                ++i;
        }
        if (bare != expected)
            __builtin_trap();
    } else if (bare.size() > format.size()) {
        __builtin_trap();
    }

    // "|" becomes CR LF, and only a "|" that starts a character does.
    const std::string broken = BreakMessageLines(text);
    if (IsAscii(text)) {
        std::string expected;
        for (char c : text)
            expected += c == '|' ? std::string("\r\n") : std::string(1, c);
        if (broken != expected)
            __builtin_trap();
    } else if (broken.size() < text.size()) {
        __builtin_trap();
    }
    return 0;
}
