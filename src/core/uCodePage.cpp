#include "uCodePage.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr std::string_view OfferedNumbers[] = {"874",  "932",  "936",  "949",  "950",  "1250", "1251",
                                               "1252", "1253", "1254", "1255", "1256", "1257", "1258"};

// The number of an offered code page written as "949" or "CP949" (any case); empty for anything else.
std::string_view OfferedNumber(std::string_view name) {
    if (name.size() > 2 && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'P' || name[1] == 'p'))
        name.remove_prefix(2);
    for (std::string_view number : OfferedNumbers)
        if (name == number)
            return number;
    return {};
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

    // Converts the whole input; false at the first sequence that does not convert, with `out` holding
    // what came before it. Only the answer and `out` are reliable after a failure: where iconv stops
    // inside a sequence it refuses differs between code pages.
    bool Run(std::string_view in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return false;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

// The lead-byte ranges of the Windows double-byte code pages. iconv leaves out rows that hold only
// user-defined characters (0xC9 and 0xFE in code page 949), which Windows still counts as lead bytes.
// The other offered code pages have one byte per character.
struct LeadRange {
    std::string_view number;
    unsigned char first, last;
};
constexpr LeadRange WindowsLeadRanges[] = {
    {"932", 0x81, 0x9F}, {"932", 0xE0, 0xFC}, {"936", 0x81, 0xFE}, {"949", 0x81, 0xFE}, {"950", 0x81, 0xFE},
};

// A table entry: the character's code point; NoCharacter when the bytes do not convert; with
// ReadsBackOtherwise when the character converts back to other bytes (duplicates in code page 932).
constexpr char32_t NoCharacter = 0xFFFFFFFF;
constexpr char32_t ReadsBackOtherwise = 0x80000000;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendHex(std::string& out, unsigned char byte) {
    static const char hex[] = "0123456789ABCDEF";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

} // namespace

struct CodePage::CharacterTable {
    std::array<char32_t, 256> single{};
    std::vector<char32_t> pair; // by lead byte * 256 + trail byte; filled for lead bytes only

    CharacterTable(const std::string& iconvName, const std::array<bool, 256>& lead) {
        Converter decode("UTF-32LE", iconvName);
        Converter encode(iconvName, "UTF-32LE");
        // Bytes convert one character at a time, into exactly one code point that converts back.
        const auto entry = [&](std::string_view bytes) -> char32_t {
            std::string utf32;
            if (!decode.Run(bytes, utf32) || utf32.size() != 4)
                return NoCharacter;
            char32_t c = 0;
            for (int i = 3; i >= 0; --i)
                c = c << 8 | static_cast<unsigned char>(utf32[static_cast<std::size_t>(i)]);
            if (c > 0x10FFFF)
                return NoCharacter;
            std::string back;
            return encode.Run(utf32, back) && back == bytes ? c : c | ReadsBackOtherwise;
        };
        single.fill(NoCharacter);
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            if (!lead[static_cast<std::size_t>(b)])
                single[static_cast<std::size_t>(b)] = entry(std::string_view(&byte, 1));
            else if (pair.empty())
                pair.assign(256 * 256, NoCharacter);
        }
        for (int first = 0; first < 256; ++first) {
            if (!lead[static_cast<std::size_t>(first)])
                continue;
            for (int second = 0; second < 256; ++second) {
                const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
                pair[static_cast<std::size_t>(first * 256 + second)] = entry(std::string_view(bytes, 2));
            }
        }
    }
};

namespace {

// One table per code page for the whole process; they are made on first use and never change.
const CodePage::CharacterTable& TableFor(const std::string& iconvName, const std::array<bool, 256>& lead) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const CodePage::CharacterTable>> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<const CodePage::CharacterTable>& table = tables[iconvName];
    if (!table)
        table = std::make_unique<const CodePage::CharacterTable>(iconvName, lead);
    return *table;
}

std::array<bool, 256> LeadBytesOf(std::string_view number) {
    std::array<bool, 256> lead{};
    for (const LeadRange& range : WindowsLeadRanges)
        if (range.number == number)
            for (int b = range.first; b <= range.last; ++b)
                lead[static_cast<std::size_t>(b)] = true;
    return lead;
}

} // namespace

CodePage::CodePage(std::string iconvName, const CharacterTable& table)
    : iconvName_(std::move(iconvName)), table_(&table) {}

std::span<const std::string_view> CodePage::Offered() {
    return OfferedNumbers;
}

std::optional<CodePage> CodePage::Open(std::string_view name) {
    const std::string_view number = OfferedNumber(name);
    if (number.empty())
        return std::nullopt;
    const std::string iconvName = "CP" + std::string(number);
    if (!Converter("UTF-8", iconvName).ok() || !Converter(iconvName, "UTF-8").ok())
        return std::nullopt;
    const std::array<bool, 256> lead = LeadBytesOf(number);
    CodePage codePage(iconvName, TableFor(iconvName, lead));
    codePage.lead_ = lead;
    return codePage;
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

std::string CodePage::EnvironmentProblem() {
    const char* env = std::getenv("VORKEY_CODEPAGE");
    if (!env || !*env || Open(env))
        return {};
    std::string shown;
    for (const char* p = env; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            shown += "\\x";
            AppendHex(shown, byte);
        } else {
            shown += *p;
        }
    }
    std::string offered;
    for (std::string_view number : OfferedNumbers)
        offered += (offered.empty() ? "" : ", ") + std::string(number);
    return "VORKEY_CODEPAGE=" + shown + " names no code page this program offers; offered are " + offered +
           " (949 when VORKEY_CODEPAGE is unset)";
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
    if (!conv.ok() || !conv.Run(bytes, out))
        return std::nullopt;
    return out;
}

std::string CodePage::Decode(std::string_view bytes, Undecodable style) const {
    std::string out;
    out.reserve(bytes.size() * 2);
    const auto showByte = [&](unsigned char byte) {
        out += style == Undecodable::Escaped ? "\\x" : "\xEF\xBF\xBD"; // U+FFFD
        if (style != Undecodable::Replaced)
            AppendHex(out, byte);
    };
    // One character at a time, by the lead-byte rules: a lead byte and the byte after it, or one byte.
    // A character that does not convert shows its first byte, and the walk goes on at the next byte.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        char32_t c = NoCharacter;
        if (!lead_[first]) {
            c = table_->single[first];
        } else if (i + 1 < bytes.size()) {
            length = 2;
            c = table_->pair[first * 256u + static_cast<unsigned char>(bytes[i + 1])];
        }
        if (c == NoCharacter) {
            showByte(first);
            ++i;
            continue;
        }
        if ((c & ReadsBackOtherwise) != 0) {
            if (style == Undecodable::Escaped) {
                for (std::size_t k = 0; k < length; ++k)
                    showByte(static_cast<unsigned char>(bytes[i + k]));
                i += length;
                continue;
            }
            c &= ~ReadsBackOtherwise;
        }
        if (c == U'\\' && style == Undecodable::Escaped)
            out += "\\\\";
        else
            AppendUtf8(out, c);
        i += length;
    }
    return out;
}

std::string CodePage::ToUtf8Escaped(std::string_view bytes) const {
    return Decode(bytes, Undecodable::Escaped);
}

std::string CodePage::ToUtf8Marked(std::string_view bytes) const {
    return Decode(bytes, Undecodable::Marked);
}

std::string CodePage::ToUtf8Replacing(std::string_view bytes) const {
    return Decode(bytes, Undecodable::Replaced);
}

std::optional<std::string> CodePage::FromUtf8(std::string_view utf8) const {
    Converter conv(iconvName_, "UTF-8");
    std::string out;
    if (!conv.ok() || !conv.Run(utf8, out))
        return std::nullopt;
    return out;
}
