#include "uCodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>

namespace {

// iconv names for the Windows code-page numbers people set.
std::string IconvNameFor(std::string_view name) {
    bool numeric = !name.empty();
    for (char c : name)
        numeric = numeric && c >= '0' && c <= '9';
    if (!numeric)
        return std::string(name);
    if (name == "949")
        return "CP949";
    if (name == "65001")
        return "UTF-8";
    return "CP" + std::string(name);
}

class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; answers false at the first sequence that does not convert. `consumed`
    // tells how far the input was read, `incomplete` whether it ended inside a multi-byte sequence.
    bool Run(std::string_view in, std::string& out, std::size_t& consumed, bool& incomplete) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        incomplete = false;
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                incomplete = errno == EINVAL;
                consumed = in.size() - srcLeft;
                return false;
            }
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        consumed = in.size();
        return true;
    }

private:
    iconv_t cd_;
};

// The lead-byte ranges of the Windows double-byte code pages. iconv leaves out rows that hold only
// user-defined characters (0xC9 and 0xFE in code page 949), which Windows still counts as lead bytes.
struct LeadRange {
    const char* iconvName;
    unsigned char first, last;
};
constexpr LeadRange WindowsLeadRanges[] = {
    {"CP932", 0x81, 0x9F}, {"CP932", 0xE0, 0xFC}, {"CP936", 0x81, 0xFE},
    {"CP949", 0x81, 0xFE}, {"CP950", 0x81, 0xFE},
};

} // namespace

CodePage::CodePage(std::string iconvName) : iconvName_(std::move(iconvName)) {
    bool known = false;
    for (const LeadRange& range : WindowsLeadRanges) {
        if (iconvName_ != range.iconvName)
            continue;
        known = true;
        for (int b = range.first; b <= range.last; ++b)
            lead_[static_cast<std::size_t>(b)] = true;
    }
    if (known)
        return;
    // Otherwise a byte that iconv reports as an incomplete sequence on its own starts a double-byte character.
    Converter conv("UTF-8", iconvName_);
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        std::string out;
        std::size_t consumed = 0;
        bool incomplete = false;
        if (!conv.Run(std::string_view(&byte, 1), out, consumed, incomplete) && incomplete)
            lead_[static_cast<std::size_t>(b)] = true;
    }
}

std::optional<CodePage> CodePage::Open(std::string_view name) {
    const std::string iconvName = IconvNameFor(name);
    Converter probe("UTF-8", iconvName);
    if (!probe.ok())
        return std::nullopt;
    return CodePage(iconvName);
}

const CodePage& CodePage::Current() {
    static const CodePage current = [] {
        if (const char* env = std::getenv("VORKEY_CODEPAGE"); env && *env)
            if (auto cp = Open(env))
                return *cp;
        return *Open("949");
    }();
    return current;
}

bool CodePage::EndsWithLeadByte(std::string_view text) const {
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsLeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 == text.size())
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

std::optional<std::string> CodePage::ToUtf8(std::string_view bytes) const {
    Converter conv("UTF-8", iconvName_);
    std::string out;
    std::size_t consumed = 0;
    bool incomplete = false;
    if (!conv.ok() || !conv.Run(bytes, out, consumed, incomplete))
        return std::nullopt;
    return out;
}

namespace {

// Converts code-page bytes to UTF-8; each byte that does not convert is handed to `mark`, which
// appends what stands for it, and the conversion goes on behind it.
template <typename Mark> std::string ToUtf8Marking(const std::string& iconvName, std::string_view bytes, Mark mark) {
    Converter conv("UTF-8", iconvName);
    std::string out;
    std::size_t consumed = 0;
    bool incomplete = false;
    if (conv.ok() && conv.Run(bytes, out, consumed, incomplete))
        return out;
    // Where a conversion stops is not always where the bad bytes are: glibc's code page 949 steps over
    // a pair that it does not define before it reports it. So the text is taken again a character at a
    // time: the shortest run of bytes that converts is a character, and a byte that starts none is marked.
    constexpr std::size_t LongestCharacter = 4;
    out.clear();
    while (!bytes.empty()) {
        std::size_t length = 0;
        std::string character;
        for (std::size_t n = 1; conv.ok() && n <= std::min(LongestCharacter, bytes.size()); ++n) {
            character.clear();
            if (conv.Run(bytes.substr(0, n), character, consumed, incomplete)) {
                length = n;
                break;
            }
        }
        if (length == 0) {
            mark(out, static_cast<unsigned char>(bytes.front()));
            length = 1;
        } else {
            out += character;
        }
        bytes.remove_prefix(length);
    }
    return out;
}

} // namespace

std::string CodePage::ToUtf8Escaped(std::string_view bytes) const {
    return ToUtf8Marking(iconvName_, bytes, [](std::string& out, unsigned char bad) {
        static const char hex[] = "0123456789ABCDEF";
        out += "\\x";
        out += hex[bad >> 4];
        out += hex[bad & 15];
    });
}

std::string CodePage::ToUtf8Replacing(std::string_view bytes) const {
    return ToUtf8Marking(iconvName_, bytes, [](std::string& out, unsigned char) { out += "\xEF\xBF\xBD"; });
}

std::optional<std::string> CodePage::FromUtf8(std::string_view utf8) const {
    Converter conv(iconvName_, "UTF-8");
    std::string out;
    std::size_t consumed = 0;
    bool incomplete = false;
    if (!conv.ok() || !conv.Run(utf8, out, consumed, incomplete))
        return std::nullopt;
    return out;
}
