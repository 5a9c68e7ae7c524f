// Conversion between code-page bytes and UTF-8, and the code page's lead-byte rules.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

class CodePage {
public:
    // The code page of this run: $VORKEY_CODEPAGE (a number such as 949 or an iconv name), else 949.
    static const CodePage& Current();

    // A code page by number (949, 932, 1252, ...) or iconv name. Unknown names give nullopt.
    static std::optional<CodePage> Open(std::string_view name);

    const std::string& Name() const { return iconvName_; }
    // True when the byte starts a double-byte character.
    bool IsLeadByte(unsigned char byte) const { return lead_[byte]; }
    // True when the text, read from its start, ends with a lone lead byte.
    bool EndsWithLeadByte(std::string_view text) const;

    // Code-page bytes to UTF-8; nullopt when a byte sequence does not convert.
    std::optional<std::string> ToUtf8(std::string_view bytes) const;
    // Code-page bytes to UTF-8; bytes that do not convert are shown as \xNN.
    std::string ToUtf8Escaped(std::string_view bytes) const;
    // Code-page bytes to UTF-8; each byte that does not convert becomes U+FFFD, the replacement
    // character.
    std::string ToUtf8Replacing(std::string_view bytes) const;
    // UTF-8 to code-page bytes; nullopt when a character cannot be held by the code page.
    std::optional<std::string> FromUtf8(std::string_view utf8) const;

private:
    explicit CodePage(std::string iconvName);
    std::string iconvName_;
    std::array<bool, 256> lead_{};
};
