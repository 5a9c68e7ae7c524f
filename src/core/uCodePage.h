// Conversion between code-page bytes and UTF-8, and the code page's lead-byte rules.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class CodePage {
public:
    // The numbers of the code pages this program offers: the Windows ANSI code pages 874, 932, 936,
    // 949, 950 and 1250 to 1258.
    static std::span<const std::string_view> Offered();

    // The code page of this run: the one $VORKEY_CODEPAGE names, else 949. A setting that names no
    // offered code page also gives 949; the programs refuse to start with one (EnvironmentProblem).
    static const CodePage& Current();
    // Empty when $VORKEY_CODEPAGE is unset, empty or names an offered code page; otherwise a message
    // for the user that names the refused value and the values offered.
    static std::string EnvironmentProblem();

    // An offered code page by number ("949") or by name ("CP949", in any case). Any other name gives
    // nullopt.
    static std::optional<CodePage> Open(std::string_view name);

    const std::string& Name() const { return iconvName_; }
    // True when the byte starts a double-byte character.
    bool IsLeadByte(unsigned char byte) const { return lead_[byte]; }
    // True when the text, read from its start, ends with a lone lead byte.
    bool EndsWithLeadByte(std::string_view text) const;

    // Code-page bytes to UTF-8; nullopt when a byte sequence does not convert.
    std::optional<std::string> ToUtf8(std::string_view bytes) const;
    // Code-page bytes to UTF-8 that reads back to exactly these bytes, for terminals, JSON and files:
    // each character is itself, a backslash is "\\", and each byte that does not convert (or belongs
    // to a character that would convert back to other bytes) is "\xNN".
    std::string ToUtf8Escaped(std::string_view bytes) const;
    // Code-page bytes to UTF-8 for widgets, whose text is also what is filled in, dragged and compared:
    // each character is itself, a backslash included, and each byte that does not convert is U+FFFD
    // followed by the byte's two hex digits. No offered code page holds U+FFFD, so no text shows it.
    std::string ToUtf8Marked(std::string_view bytes) const;
    // Code-page bytes to UTF-8 for plain text handed to other programs (a drag's text): each character
    // is itself and each byte that does not convert is U+FFFD alone.
    std::string ToUtf8Replacing(std::string_view bytes) const;
    // UTF-8 to code-page bytes; nullopt when a character cannot be held by the code page.
    std::optional<std::string> FromUtf8(std::string_view utf8) const;

    // What a code page's characters convert to, read from iconv once per process and code page.
    struct CharacterTable;

private:
    enum class Undecodable { Escaped, Marked, Replaced };
    CodePage(std::string iconvName, const CharacterTable& table);
    std::string Decode(std::string_view bytes, Undecodable style) const;

    std::string iconvName_;
    std::array<bool, 256> lead_{};
    const CharacterTable* table_;
};
